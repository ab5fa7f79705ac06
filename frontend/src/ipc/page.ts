// The page's side of the window exchange with the back end's loopback web view.
//
// The page tells the back end where its document is in its life ("started",
// "finished", "unloading", whether it handles close requests) and carries out
// the commands the back end addresses to it (scripts, navigation, window
// events). Every message names the window token and this document's load id,
// so a late message meant for an earlier document of the same window is
// harmless in both directions.

import { pageToken, type EventHandler, type UnlistenFn } from "./client";
import { PAGE_COMMAND_EVENT, PAGE_NOTICE_EVENT } from "./events";
import type { WindowEvents } from "./window";

/** What the session needs from the IPC client (IpcClient satisfies it). */
export interface PageChannel {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<void>;
  close(): void;
}

/** What the session needs from the browser window, so tests can stand in for it. */
export interface PageHost {
  readonly location: { readonly href: string; readonly origin: string; readonly pathname: string; replace(url: string): void };
  readonly document: { readonly readyState: string };
  readonly isTopFrame: boolean;
  addEventListener(type: "load" | "pagehide", listener: () => void): void;
  removeEventListener(type: "load" | "pagehide", listener: () => void): void;
}

export function browserPageHost(win: Window = window): PageHost {
  return {
    location: win.location,
    document: win.document,
    isTopFrame: win.top === win,
    addEventListener: (type, listener) => win.addEventListener(type, listener),
    removeEventListener: (type, listener) => win.removeEventListener(type, listener),
  };
}

/** 32 hex digits; a reload runs the module again and so gets a fresh one. */
export function newLoadId(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/**
 * Runs a script from the back end in the global scope. Indirect eval rather
 * than a Function body, so top-level declarations of an init script stay
 * visible to the scripts after it, as they would in a native web view.
 */
export function runScript(script: string): void {
  try {
    (0, eval)(script);
  } catch (err) {
    console.error("IPC: a script from the back end threw:", err);
  }
}

export interface PageSessionOptions {
  channel: PageChannel;
  host: PageHost;
  token: string;
  events: WindowEvents;
  load?: string;
  run?: (script: string) => void;
}

export class PageSession {
  readonly token: string;
  readonly load: string;
  private readonly channel: PageChannel;
  private readonly host: PageHost;
  private readonly events: WindowEvents;
  private readonly run: (script: string) => void;
  private closed = false;

  constructor(options: PageSessionOptions) {
    this.channel = options.channel;
    this.host = options.host;
    this.token = options.token;
    this.events = options.events;
    this.load = options.load ?? newLoadId();
    this.run = options.run ?? runScript;
  }

  /**
   * Subscribes, then announces the document. The listen frame must leave
   * before "started": the back end answers "started" with commands, and the
   * server handles one socket's frames in order.
   */
  start(): void {
    this.channel
      .listen<unknown>(PAGE_COMMAND_EVENT, (e) => this.onCommand(e.payload))
      .catch((err: unknown) => console.error("IPC: cannot receive page commands:", err));
    this.notice("started", { url: this.host.location.href });

    if (this.host.document.readyState === "complete") {
      this.notice("finished");
    } else {
      const onLoad = () => {
        this.host.removeEventListener("load", onLoad);
        this.notice("finished");
      };
      this.host.addEventListener("load", onLoad);
    }
    this.host.addEventListener("pagehide", () => this.notice("unloading"));
    this.events.setCloseHandlingReporter((handle) => this.notice("close-requests", { handle }));
  }

  notice(notice: string, extra: Record<string, unknown> = {}): void {
    if (this.closed) return;
    // Best effort: a notice lost to a closing socket is superseded by the next
    // document's "started".
    this.channel
      .emit(PAGE_NOTICE_EVENT, { ...extra, token: this.token, load: this.load, notice })
      .catch(() => {});
  }

  private onCommand(payload: unknown): void {
    if (typeof payload !== "object" || payload === null) return;
    const c = payload as Record<string, unknown>;
    // null load: the back end has no current document for the window yet, so
    // the command is for whoever is showing.
    if (c.token !== this.token || (c.load !== null && c.load !== this.load)) return;

    switch (c.kind) {
      case "init-scripts":
        if (!this.host.isTopFrame || !Array.isArray(c.scripts)) return;
        for (const script of c.scripts) if (typeof script === "string") this.run(script);
        return;
      case "eval":
        if (typeof c.script === "string") this.run(c.script);
        return;
      case "navigate":
        // Only into one of our own window pages; anything else is not ours to open.
        if (typeof c.url === "string" && c.url.startsWith(`${this.host.location.origin}/w/`)) {
          this.host.location.replace(c.url);
        }
        return;
      case "window-event":
        if (typeof c.event !== "string") return;
        if (c.event === "close-requested") void this.onCloseRequested();
        else this.events.dispatch(c.event, c.payload);
        return;
      case "closed":
        this.closed = true;
        this.channel.close();
        return;
      default:
        return;
    }
  }

  private async onCloseRequested(): Promise<void> {
    const prevented = await this.events.runCloseRequested();
    if (prevented || this.closed) return;
    try {
      await this.channel.invoke<null>("plugin:window|destroy", {});
    } catch (err) {
      console.error("IPC: cannot destroy the window after a close request:", err);
    }
  }
}

/**
 * Starts the exchange when this document is a window page (/w/<token>/...)
 * in the top frame; anywhere else (a dev server, a frame) there is no window
 * to talk about and it returns null.
 */
export function startPageSession(options: Omit<PageSessionOptions, "token">): PageSession | null {
  if (!options.host.isTopFrame) return null;
  const token = pageToken(options.host.location.pathname);
  if (token === null) return null;
  const session = new PageSession({ ...options, token });
  session.start();
  return session;
}
