import { DEFAULT_RECONNECT, IpcClient, createAnswerFetcher, ipcSocketUrl, type EventHandler, type UnlistenFn } from "./client";
import { createDialogs } from "./dialog";
import { createLogger } from "./log";
import { createOpener } from "./opener";
import { browserPageHost, startPageSession } from "./page";
import { loadStore as loadStoreOn, type Store, type StoreOptions } from "./store";
import { WindowEvents, createWindowApi, type PinnacoveWindow } from "./window";

export type { EventHandler, IpcEvent, UnlistenFn } from "./client";
export { CONNECTION_CLOSED_MESSAGE } from "./client";
export type { DialogFilter, OpenDialogOptions, OpenDialogResult } from "./dialog";
export type { LogFn, LogLevelName, LogOptions, Logger } from "./log";
export type { Store, StoreChangePayload, StoreOptions } from "./store";
export type {
  CloseRequestedEvent,
  CloseRequestedHandler,
  Monitor,
  PhysicalPosition,
  PhysicalSize,
  PinnacoveWindow,
  SizeUnit,
} from "./window";

// The socket is opened lazily by the first call, so merely importing this
// module (e.g. from a component test) never touches the network.
const client = new IpcClient(
  () => new WebSocket(ipcSocketUrl(window.location)),
  createAnswerFetcher(window.location),
  {
    ...DEFAULT_RECONNECT,
    // Into the back end's log file, so a field report shows the page lost its socket.
    onReconnected: () => {
      log.warn("IPC: the page's connection to the back end was lost and has been opened again").catch(() => {});
    },
  },
);

export function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return client.invoke<T>(cmd, args);
}

export function listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  return client.listen<T>(event, handler);
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return client.emit(event, payload);
}

export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return client.emitTo(label, event, payload);
}

const windowEvents = new WindowEvents();
const currentWindow = createWindowApi(invoke, windowEvents);

/** The window this page is shown in; every call acts on it alone. */
export function getCurrentWindow(): PinnacoveWindow {
  return currentWindow;
}

export function loadStore(path: string, options?: StoreOptions): Promise<Store> {
  return loadStoreOn(client, path, options);
}

export const log = createLogger(invoke);
export const { trace, debug, info, warn, error } = log;

/** Opens a web or mail address in the system's default handler. */
export const { openUrl } = createOpener(invoke);

/** The system's open dialog: null when cancelled, a path, or paths with `multiple`. */
export const { open: openDialog } = createDialogs(invoke);

// Runs at import, before the application renders, so the back end hears
// "started" (and can send its scripts) as early as possible. It does nothing
// unless this document is a window page in the top frame, so component tests
// and the dev server are left alone.
startPageSession({ channel: client, host: browserPageHost(), events: windowEvents });

export interface PinnacoveGlobal {
  invoke: typeof invoke;
  listen: typeof listen;
  emit: typeof emit;
  emitTo: typeof emitTo;
  getCurrentWindow: typeof getCurrentWindow;
  loadStore: typeof loadStore;
  log: typeof log;
}

declare global {
  interface Window {
    __PINNACOVE__?: PinnacoveGlobal;
  }
}

/** Makes the IPC calls reachable from devtools and the end-to-end tests. */
export function exposeIpcGlobal(target: Window = window): void {
  target.__PINNACOVE__ = { invoke, listen, emit, emitTo, getCurrentWindow, loadStore, log };
}
