// Page side of the IPC channel to pinnacove.exe.
//
// One WebSocket per page carries JSON text frames both ways:
//   page -> back end: invoke / emit / listen / unlisten
//   back end -> page: response (to an invoke) / event
// The transport is injected so the unit tests can drive a fake socket.
//
// A socket that closes or fails on its own is not the end of the channel:
// calls in flight on it reject (their outcome is unknown), the next call opens
// a new socket, and the events the page listens to are listened to again on
// it before anything else is sent. While any handler is registered the client
// also reconnects by itself, with a growing delay, so that events resume even
// when the page makes no call. Only close() ends the channel for good.
//
// With an answer fetcher, calls offer to fetch large answers: the back end then
// answers such a call with a single-use answer id instead of the value, and the
// page fetches the value over HTTP from its own window path (Chromium takes a
// long HTTP body off the socket faster than one huge WebSocket message).

export interface IpcEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (e: IpcEvent<T>) => void;
export type UnlistenFn = () => void;

/** The subset of the browser WebSocket that the client relies on. */
export interface SocketLike {
  readonly readyState: number;
  send(data: string): void;
  close(): void;
  addEventListener(type: "open" | "close" | "error", listener: () => void): void;
  addEventListener(type: "message", listener: (ev: { data: unknown }) => void): void;
}

export type SocketFactory = () => SocketLike;

/** Fetches and parses the answer held under `answerId`; rejects when it cannot. */
export type AnswerFetcher = (answerId: string) => Promise<unknown>;

export const CONNECTION_CLOSED_MESSAGE = "IPC: the connection to the back end is closed";

type OutgoingFrame =
  | { kind: "invoke"; id: number; cmd: string; args: Record<string, unknown>; fetchLarge?: true }
  | { kind: "emit"; event: string; payload: unknown; target?: string }
  | { kind: "listen"; event: string }
  | { kind: "unlisten"; event: string };

interface PendingInvoke {
  cmd: string;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

interface QueuedFrame {
  text: string;
  // Set on a listen frame, so that opening a socket does not listen twice.
  listenEvent?: string;
  // Settles the caller's promise once the frame has actually left, or
  // rejects it if the socket closes first.
  sent: () => void;
  failed: (err: Error) => void;
}

type State = "idle" | "connecting" | "open" | "closed";

/** When the client reconnects by itself: the first delay, doubled after each failed attempt up to the last. */
export interface ReconnectOptions {
  firstDelayMs: number;
  maxDelayMs: number;
  /** Called once each time a socket opens again after one was lost (not per attempt). */
  onReconnected?: () => void;
}

export const DEFAULT_RECONNECT: ReconnectOptions = { firstDelayMs: 250, maxDelayMs: 5000 };

function closedError(): Error {
  return new Error(CONNECTION_CLOSED_MESSAGE);
}

export class IpcClient {
  private readonly factory: SocketFactory;
  private readonly fetchAnswer: AnswerFetcher | undefined;
  private readonly reconnect: ReconnectOptions;
  private socket: SocketLike | null = null;
  // "idle": no socket (never opened, or the last one was lost); "closed": close() was called.
  private state: State = "idle";
  // Whether a socket was lost since the last one that opened: its recovery is logged once.
  private lost = false;
  private retryDelayMs: number;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private nextId = 1;
  private readonly queue: QueuedFrame[] = [];
  private readonly pending = new Map<number, PendingInvoke>();
  // Each listen() call gets its own registration object so that registering
  // the same function twice yields two independent unlisten handles.
  private readonly handlers = new Map<string, Set<{ fn: EventHandler<unknown> }>>();

  constructor(factory: SocketFactory, fetchAnswer?: AnswerFetcher, reconnect: ReconnectOptions = DEFAULT_RECONNECT) {
    this.factory = factory;
    this.fetchAnswer = fetchAnswer;
    this.reconnect = reconnect;
    this.retryDelayMs = reconnect.firstDelayMs;
  }

  invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      if (!this.ensureSocket()) {
        reject(closedError());
        return;
      }
      this.pending.set(id, { cmd, resolve: resolve as (v: unknown) => void, reject });
      const frame: OutgoingFrame = { kind: "invoke", id, cmd, args };
      if (this.fetchAnswer !== undefined) frame.fetchLarge = true;
      this.send(
        frame,
        () => {},
        (err) => {
          this.pending.delete(id);
          reject(err);
        },
      );
    });
  }

  emit(event: string, payload?: unknown): Promise<void> {
    return this.sendAndWait({ kind: "emit", event, payload: payload ?? null });
  }

  emitTo(target: string, event: string, payload?: unknown): Promise<void> {
    return this.sendAndWait({ kind: "emit", event, payload: payload ?? null, target });
  }

  listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
    if (!this.ensureSocket()) return Promise.reject(closedError());

    let set = this.handlers.get(event);
    const first = set === undefined || set.size === 0;
    if (set === undefined) {
      set = new Set();
      this.handlers.set(event, set);
    }
    const registration = { fn: handler as EventHandler<unknown> };
    set.add(registration);

    let removed = false;
    const unlisten: UnlistenFn = () => {
      if (removed) return;
      removed = true;
      const current = this.handlers.get(event);
      if (current === undefined) return;
      current.delete(registration);
      if (current.size === 0) {
        this.handlers.delete(event);
        // Without a socket there is nobody to tell: the next one is not
        // asked to listen to this event at all.
        if (this.state === "open" || this.state === "connecting") {
          this.send({ kind: "unlisten", event }, () => {}, () => {});
        }
        if (this.handlers.size === 0) this.cancelRetry();
      }
    };

    if (!first) return Promise.resolve(unlisten);
    return new Promise<UnlistenFn>((resolve, reject) => {
      this.send(
        { kind: "listen", event },
        () => resolve(unlisten),
        (err) => {
          set.delete(registration);
          if (set.size === 0) this.handlers.delete(event);
          reject(err);
        },
      );
    });
  }

  /** Closes the channel for good; outstanding and later calls reject. */
  close(): void {
    if (this.state === "closed") return;
    const socket = this.socket;
    this.state = "closed";
    this.socket = null;
    this.cancelRetry();
    if (socket !== null) socket.close();
    this.failOutstanding();
  }

  private sendAndWait(frame: OutgoingFrame): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      if (!this.ensureSocket()) {
        reject(closedError());
        return;
      }
      this.send(frame, resolve, reject);
    });
  }

  /** Opens a socket when there is none. Returns false once the channel is closed for good. */
  private ensureSocket(): boolean {
    if (this.state === "closed") return false;
    if (this.state !== "idle") return true;
    this.cancelRetry();

    let socket: SocketLike;
    try {
      socket = this.factory();
    } catch (err) {
      console.error("IPC: cannot open the connection to the back end:", err);
      this.close();
      return false;
    }
    this.state = "connecting";
    this.socket = socket;
    // A lost socket's late events must not touch its successor.
    socket.addEventListener("open", () => {
      if (this.socket === socket) this.onOpen();
    });
    socket.addEventListener("message", (ev) => {
      if (this.socket === socket) this.onMessage(ev.data);
    });
    socket.addEventListener("close", () => {
      if (this.socket === socket) this.onLost();
    });
    socket.addEventListener("error", () => {
      if (this.socket === socket) this.onLost();
    });
    return true;
  }

  private send(frame: OutgoingFrame, sent: () => void, failed: (err: Error) => void): void {
    const item: QueuedFrame = { text: JSON.stringify(frame), sent, failed };
    if (frame.kind === "listen") item.listenEvent = frame.event;
    if (this.state === "open" && this.socket !== null) {
      this.transmit(item);
    } else if (this.state === "connecting") {
      this.queue.push(item);
    } else {
      failed(closedError());
    }
  }

  private transmit(item: QueuedFrame): void {
    try {
      this.socket!.send(item.text);
    } catch {
      item.failed(closedError());
      return;
    }
    item.sent();
  }

  private onOpen(): void {
    if (this.state !== "connecting") return;
    this.state = "open";
    this.retryDelayMs = this.reconnect.firstDelayMs;
    // The events the page already listens to are listened to again before
    // anything else goes out, so that whatever the queued calls make the back
    // end emit reaches their handlers; a listen that is itself queued goes out
    // in its own place.
    const queuedListens = new Set(this.queue.map((item) => item.listenEvent));
    for (const event of this.handlers.keys()) {
      if (queuedListens.has(event)) continue;
      this.transmit({ text: JSON.stringify({ kind: "listen", event }), sent: () => {}, failed: () => {} });
    }
    // Frames go out in the order the calls were made.
    for (const item of this.queue.splice(0)) this.transmit(item);
    if (this.lost) {
      this.lost = false;
      this.reconnect.onReconnected?.();
    }
  }

  /** The socket closed or failed without close(): the channel waits for a new one. */
  private onLost(): void {
    if (this.state === "closed" || this.state === "idle") return;
    const socket = this.socket;
    this.state = "idle";
    this.socket = null;
    // Closing a socket that failed is harmless, and lets go of one that only reported an error.
    try {
      socket?.close();
    } catch {
      // Nothing more can be done for it.
    }
    if (!this.lost) {
      this.lost = true;
      console.warn("IPC: the connection to the back end was lost; reconnecting");
    }
    this.failOutstanding();
    this.scheduleRetry();
  }

  private failOutstanding(): void {
    for (const item of this.queue.splice(0)) item.failed(closedError());
    const pending = [...this.pending.values()];
    this.pending.clear();
    for (const p of pending) p.reject(closedError());
  }

  // Handlers wait for events only a socket can bring, so while there are any a
  // socket is tried again after each delay, doubled per failed attempt.
  private scheduleRetry(): void {
    if (this.state !== "idle" || this.handlers.size === 0 || this.retryTimer !== null) return;
    const delay = this.retryDelayMs;
    this.retryDelayMs = Math.min(delay * 2, this.reconnect.maxDelayMs);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (this.state === "idle" && this.handlers.size > 0) this.ensureSocket();
    }, delay);
  }

  private cancelRetry(): void {
    if (this.retryTimer === null) return;
    clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  // The call is no longer pending on the socket: a closing socket does not
  // reject it, the fetch settles it either way (the back end drops answers of
  // closed sockets, so that fetch then fails rather than hangs).
  private settleFetched(p: PendingInvoke, answerId: unknown): void {
    if (this.fetchAnswer === undefined || typeof answerId !== "string" || answerId === "") {
      p.reject(new Error(`IPC: the answer to ${p.cmd} could not be read: it was sent as an answer id this page cannot fetch`));
      return;
    }
    this.fetchAnswer(answerId).then(p.resolve, (err: unknown) => {
      const cause = err instanceof Error ? err.message : String(err);
      p.reject(new Error(`IPC: failed to fetch the answer to ${p.cmd}: ${cause}`));
    });
  }

  private onMessage(data: unknown): void {
    if (typeof data !== "string") {
      console.warn("IPC: ignoring a non-text frame from the back end");
      return;
    }
    let msg: unknown;
    try {
      msg = JSON.parse(data);
    } catch {
      console.warn("IPC: ignoring a malformed frame from the back end:", data);
      return;
    }
    if (typeof msg !== "object" || msg === null) return;
    const m = msg as Record<string, unknown>;

    if (m.kind === "response" && typeof m.id === "number") {
      const p = this.pending.get(m.id);
      if (p === undefined) {
        console.warn("IPC: response for an unknown call id", m.id);
        return;
      }
      this.pending.delete(m.id);
      if (m.ok === true && "fetch" in m) {
        this.settleFetched(p, m.fetch);
        return;
      }
      // Call sites compare the back end's error text, so the error value is
      // passed through untouched rather than wrapped in an Error.
      if (m.ok === true) p.resolve(m.value ?? null);
      else p.reject(m.error);
      return;
    }

    if (m.kind === "event" && typeof m.event === "string") {
      const set = this.handlers.get(m.event);
      if (set === undefined) return;
      const e: IpcEvent<unknown> = { event: m.event, payload: m.payload ?? null };
      // Snapshot: a handler may unlisten itself (or others) while we iterate.
      for (const reg of [...set]) {
        try {
          reg.fn(e);
        } catch (err) {
          console.error(`IPC: handler for event "${m.event}" threw:`, err);
        }
      }
    }
  }
}

/**
 * Address of the IPC socket for a page served at /w/<token>/...; the token is
 * the path segment after /w/.
 */
export function ipcSocketUrl(loc: { protocol: string; host: string; pathname: string }): string {
  const token = pageToken(loc.pathname);
  if (token === null) {
    throw new Error(`IPC: page address ${loc.pathname} has no /w/<token>/ prefix`);
  }
  const scheme = loc.protocol === "https:" ? "wss:" : "ws:";
  return `${scheme}//${loc.host}/w/${token}/ipc`;
}

/**
 * Fetches an answer the back end holds for this page: the address is the
 * page's own window path, the browser keeps nothing, and a fetch that does not
 * complete within `timeoutMs` fails rather than hangs.
 */
export function createAnswerFetcher(
  loc: { pathname: string },
  fetchFn: typeof fetch = (input, init) => fetch(input, init),
  timeoutMs = 60_000,
): AnswerFetcher {
  return async (answerId) => {
    const token = pageToken(loc.pathname);
    if (token === null) throw new Error(`page address ${loc.pathname} has no /w/<token>/ prefix`);
    if (!/^[0-9a-f]+$/.test(answerId)) throw new Error("the answer id is malformed");
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), timeoutMs);
    try {
      const response = await fetchFn(`/w/${token}/answers/${answerId}`, {
        cache: "no-store",
        credentials: "same-origin",
        redirect: "error",
        signal: abort.signal,
      });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      // text() decodes while the body streams in; response.json() and a
      // buffer decoded at the end were both slower in Chromium.
      const text = await response.text();
      try {
        return JSON.parse(text) as unknown;
      } catch {
        throw new Error("the answer is not valid JSON");
      }
    } catch (err) {
      if (abort.signal.aborted) throw new Error(`no answer within ${timeoutMs} ms`);
      throw err;
    } finally {
      clearTimeout(timer);
    }
  };
}

/** The window token of a page served at /w/<token>/..., or null for any other address. */
export function pageToken(pathname: string): string | null {
  const match = /^\/w\/([^/]+)\//.exec(pathname);
  return match === null ? null : match[1]!;
}
