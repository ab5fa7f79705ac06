// The page's own window: thin wrappers over the back end's "plugin:window|…"
// commands, plus the window events the back end pushes to this page.
//
// Window events do not travel as ordinary IPC events; they arrive inside page
// commands (see page.ts), which hands them to a WindowEvents hub. The hub is
// local, so registering a listener is synchronous and needs no round trip.

import type { IpcEvent, UnlistenFn } from "./client";

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface Monitor {
  name: string;
  position: PhysicalPosition;
  size: PhysicalSize;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

export type SizeUnit = "logical" | "physical";

export interface WindowEventPayloads {
  "focus-changed": { focused: boolean };
  resized: PhysicalSize;
  moved: PhysicalPosition;
  "scale-changed": { scaleFactor: number; width: number; height: number };
  "close-requested": Record<string, never>;
  destroyed: Record<string, never>;
}

export type WindowEventName = keyof WindowEventPayloads;

export interface CloseRequestedEvent extends IpcEvent<Record<string, never>> {
  /** Keeps the window open; without it the window is destroyed after the handlers ran. */
  preventDefault(): void;
  readonly defaultPrevented: boolean;
}

export type CloseRequestedHandler = (e: CloseRequestedEvent) => void | Promise<void>;

type AnyHandler = (e: IpcEvent<unknown>) => void;

/**
 * Listeners of the page's own window. `onCloseHandling` hears when the page
 * starts (true) and stops (false) handling close requests, because the back
 * end only asks the page before closing while at least one handler exists.
 */
export class WindowEvents {
  // Registration objects rather than the functions themselves, so the same
  // function registered twice gets two independent unlisten handles.
  private readonly listeners = new Map<string, Set<{ fn: AnyHandler }>>();
  private readonly closeHandlers = new Set<{ fn: CloseRequestedHandler }>();
  private closeHandling: ((handle: boolean) => void) | null = null;

  /** Reports close-handler presence from now on, starting with the current state if any. */
  setCloseHandlingReporter(report: (handle: boolean) => void): void {
    this.closeHandling = report;
    if (this.closeHandlers.size > 0) report(true);
  }

  on<E extends Exclude<WindowEventName, "close-requested">>(
    event: E,
    handler: (e: IpcEvent<WindowEventPayloads[E]>) => void,
  ): UnlistenFn {
    let set = this.listeners.get(event);
    if (set === undefined) {
      set = new Set();
      this.listeners.set(event, set);
    }
    const registration = { fn: handler as AnyHandler };
    set.add(registration);
    return () => {
      set.delete(registration);
    };
  }

  onCloseRequested(handler: CloseRequestedHandler): UnlistenFn {
    const registration = { fn: handler };
    this.closeHandlers.add(registration);
    if (this.closeHandlers.size === 1) this.closeHandling?.(true);
    let removed = false;
    return () => {
      if (removed) return;
      removed = true;
      this.closeHandlers.delete(registration);
      if (this.closeHandlers.size === 0) this.closeHandling?.(false);
    };
  }

  /** Hands a pushed window event to its listeners; a throwing listener does not stop the rest. */
  dispatch(event: string, payload: unknown): void {
    const set = this.listeners.get(event);
    if (set === undefined) return;
    const e: IpcEvent<unknown> = { event, payload: payload ?? {} };
    for (const reg of [...set]) {
      try {
        reg.fn(e);
      } catch (err) {
        console.error(`IPC: window "${event}" listener threw:`, err);
      }
    }
  }

  /**
   * Runs the close-request handlers one after another, awaiting async ones so
   * a handler can ask the user before deciding. Resolves to whether any of
   * them kept the window.
   */
  async runCloseRequested(): Promise<boolean> {
    let prevented = false;
    const e: CloseRequestedEvent = {
      event: "close-requested",
      payload: {},
      preventDefault: () => {
        prevented = true;
      },
      get defaultPrevented() {
        return prevented;
      },
    };
    for (const reg of [...this.closeHandlers]) {
      try {
        await reg.fn(e);
      } catch (err) {
        console.error("IPC: close-request handler threw:", err);
      }
    }
    return prevented;
  }
}

export type Invoke = <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export interface PinnacoveWindow {
  show(): Promise<void>;
  hide(): Promise<void>;
  close(): Promise<void>;
  destroy(): Promise<void>;
  setFocus(): Promise<void>;
  /** Call from a pointerdown handler: the back end needs the primary button held. */
  startDragging(): Promise<void>;
  minimize(): Promise<void>;
  unminimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isVisible(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  isMinimized(): Promise<boolean>;
  isMaximized(): Promise<boolean>;
  isFullscreen(): Promise<boolean>;
  innerSize(): Promise<PhysicalSize>;
  outerSize(): Promise<PhysicalSize>;
  innerPosition(): Promise<PhysicalPosition>;
  outerPosition(): Promise<PhysicalPosition>;
  scaleFactor(): Promise<number>;
  currentMonitor(): Promise<Monitor | null>;
  primaryMonitor(): Promise<Monitor | null>;
  title(): Promise<string>;
  setTitle(title: string): Promise<void>;
  /** Sets the inner size; logical pixels unless `unit` says otherwise. */
  setSize(width: number, height: number, unit?: SizeUnit): Promise<void>;
  /** Sets the outer position; logical pixels unless `unit` says otherwise. */
  setPosition(x: number, y: number, unit?: SizeUnit): Promise<void>;
  setFullscreen(fullscreen: boolean): Promise<void>;

  onFocusChanged(handler: (e: IpcEvent<WindowEventPayloads["focus-changed"]>) => void): UnlistenFn;
  onResized(handler: (e: IpcEvent<PhysicalSize>) => void): UnlistenFn;
  onMoved(handler: (e: IpcEvent<PhysicalPosition>) => void): UnlistenFn;
  onScaleChanged(handler: (e: IpcEvent<WindowEventPayloads["scale-changed"]>) => void): UnlistenFn;
  onCloseRequested(handler: CloseRequestedHandler): UnlistenFn;
  onDestroyed(handler: (e: IpcEvent<Record<string, never>>) => void): UnlistenFn;
}

export function createWindowApi(invoke: Invoke, events: WindowEvents): PinnacoveWindow {
  const call =
    <T>(command: string) =>
    (): Promise<T> =>
      invoke<T>(`plugin:window|${command}`, {});
  // The back end answers null for commands without a result; callers get void.
  const act =
    (command: string) =>
    async (): Promise<void> => {
      await invoke<null>(`plugin:window|${command}`, {});
    };
  const withArgs = async (command: string, args: Record<string, unknown>): Promise<void> => {
    await invoke<null>(`plugin:window|${command}`, args);
  };
  const withUnit = (args: Record<string, unknown>, unit: SizeUnit | undefined) =>
    unit === undefined ? args : { ...args, unit };

  return {
    show: act("show"),
    hide: act("hide"),
    close: act("close"),
    destroy: act("destroy"),
    setFocus: act("set_focus"),
    startDragging: act("start_dragging"),
    minimize: act("minimize"),
    unminimize: act("unminimize"),
    maximize: act("maximize"),
    unmaximize: act("unmaximize"),
    toggleMaximize: act("toggle_maximize"),
    isVisible: call<boolean>("is_visible"),
    isFocused: call<boolean>("is_focused"),
    isMinimized: call<boolean>("is_minimized"),
    isMaximized: call<boolean>("is_maximized"),
    isFullscreen: call<boolean>("is_fullscreen"),
    innerSize: call<PhysicalSize>("inner_size"),
    outerSize: call<PhysicalSize>("outer_size"),
    innerPosition: call<PhysicalPosition>("inner_position"),
    outerPosition: call<PhysicalPosition>("outer_position"),
    scaleFactor: call<number>("scale_factor"),
    currentMonitor: call<Monitor | null>("current_monitor"),
    primaryMonitor: call<Monitor | null>("primary_monitor"),
    title: call<string>("title"),
    setTitle: (title) => withArgs("set_title", { title }),
    setSize: (width, height, unit) => withArgs("set_size", withUnit({ width, height }, unit)),
    setPosition: (x, y, unit) => withArgs("set_position", withUnit({ x, y }, unit)),
    setFullscreen: (fullscreen) => withArgs("set_fullscreen", { fullscreen }),

    onFocusChanged: (handler) => events.on("focus-changed", handler),
    onResized: (handler) => events.on("resized", handler),
    onMoved: (handler) => events.on("moved", handler),
    onScaleChanged: (handler) => events.on("scale-changed", handler),
    onCloseRequested: (handler) => events.onCloseRequested(handler),
    onDestroyed: (handler) => events.on("destroyed", handler),
  };
}
