import { IpcClient, ipcSocketUrl, type EventHandler, type UnlistenFn } from "./client";

export type { EventHandler, IpcEvent, UnlistenFn } from "./client";
export { CONNECTION_CLOSED_MESSAGE } from "./client";

// The socket is opened lazily by the first call, so merely importing this
// module (e.g. from a component test) never touches the network.
const client = new IpcClient(() => new WebSocket(ipcSocketUrl(window.location)));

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

export interface PinnacoveGlobal {
  invoke: typeof invoke;
  listen: typeof listen;
  emit: typeof emit;
  emitTo: typeof emitTo;
}

declare global {
  interface Window {
    __PINNACOVE__?: PinnacoveGlobal;
  }
}

/** Makes the IPC calls reachable from devtools and the end-to-end tests. */
export function exposeIpcGlobal(target: Window = window): void {
  target.__PINNACOVE__ = { invoke, listen, emit, emitTo };
}
