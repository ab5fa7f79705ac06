// Test-only: a stand-in for the page's IPC module. Commands are answered by
// a handler table; the store plug-in is backed by in-memory stores.

import { vi } from "vitest";
import { MemoryStore } from "../stores/testing/memoryStore";

export type Handler = (args: Record<string, unknown>) => unknown;

export function createFakeIpc() {
  const handlers = new Map<string, Handler>();
  const stores = new Map<string, MemoryStore>();
  const emitted: Array<{ event: string; payload: unknown }> = [];
  const listeners = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
  const focusHandlers = new Set<(e: { payload: { focused: boolean } }) => void>();
  const closeHandlers = new Set<(e: { preventDefault: () => void }) => void>();

  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    const handler = handlers.get(cmd);
    if (handler === undefined) throw `Command ${cmd} not found`;
    return handler(args);
  });

  const storeFor = (path: string) => {
    let store = stores.get(path);
    if (store === undefined) {
      store = new MemoryStore();
      stores.set(path, store);
    }
    return store;
  };

  const windowApi = {
    show: vi.fn(async () => {}),
    minimize: vi.fn(async () => {}),
    toggleMaximize: vi.fn(async () => {}),
    startDragging: vi.fn(async () => {}),
    isMaximized: vi.fn(async () => false),
    innerSize: vi.fn(async () => ({ width: 1600, height: 900 })),
    scaleFactor: vi.fn(async () => 1),
    setTitle: vi.fn(async (_title: string) => {}),
    setFullscreen: vi.fn(async (_fullscreen: boolean) => {}),
    close: vi.fn(async () => {}),
    onResized: () => () => {},
    onFocusChanged: (fn: (e: { payload: { focused: boolean } }) => void) => {
      focusHandlers.add(fn);
      return () => focusHandlers.delete(fn);
    },
    onCloseRequested: (fn: (e: { preventDefault: () => void }) => void) => {
      closeHandlers.add(fn);
      return () => closeHandlers.delete(fn);
    },
  };

  const module = {
    invoke,
    listen: vi.fn(async (event: string, fn: (e: { event: string; payload: unknown }) => void) => {
      let set = listeners.get(event);
      if (set === undefined) listeners.set(event, (set = new Set()));
      set.add(fn);
      return () => set.delete(fn);
    }),
    emit: vi.fn(async (event: string, payload?: unknown) => {
      emitted.push({ event, payload });
    }),
    emitTo: vi.fn(async () => {}),
    getCurrentWindow: () => windowApi,
    loadStore: vi.fn(async (path: string) => storeFor(path)),
  };

  return {
    module,
    handlers,
    stores,
    storeFor,
    emitted,
    windowApi,
    /** Delivers an event as the back end would. */
    deliver(event: string, payload: unknown) {
      for (const fn of listeners.get(event) ?? []) fn({ event, payload });
    },
    /** Reports a focus change of the page's window as the back end would. */
    deliverFocus(focused: boolean) {
      for (const fn of [...focusHandlers]) fn({ payload: { focused } });
    },
    requestClose() {
      let prevented = false;
      for (const fn of closeHandlers) fn({ preventDefault: () => (prevented = true) });
      return prevented;
    },
    /** Answers the layout store's reads and writes from `payloads` (by key), which the writes change. */
    serveLayoutPayloads(payloads: () => Record<string, string>) {
      handlers.set("get_layout_payload", (args) => payloads()[String(args.key)] ?? null);
      handlers.set("set_layout_payload", (args) => {
        payloads()[String(args.key)] = String(args.payload);
        return null;
      });
    },
  };
}
