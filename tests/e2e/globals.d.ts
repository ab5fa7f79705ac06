// What the page exposes for tests (see frontend/src/ipc/index.ts).
interface Window {
  __PINNACOVE__?: {
    invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
    listen<T = unknown>(event: string, handler: (e: { event: string; payload: T }) => void): Promise<() => void>;
    emit(event: string, payload?: unknown): Promise<void>;
    emitTo(label: string, event: string, payload?: unknown): Promise<void>;
    loadStore(path: string): Promise<{
      get<T = unknown>(key: string): Promise<T | undefined>;
      set(key: string, value: unknown): Promise<void>;
      save(): Promise<void>;
    }>;
  };
}
