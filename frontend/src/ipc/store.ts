// Key-value stores kept by the back end ("plugin:store|…"). A Store is a
// handle on one store file; every page and the back end share its contents,
// and every change by anyone comes back as a "store://change" event.

import type { EventHandler, UnlistenFn } from "./client";
import { STORE_CHANGE_EVENT } from "./events";

export interface StoreOptions {
  /** The contents a fresh store (and reset) starts from. */
  defaults?: Record<string, unknown>;
  /** Save after each change (true), after that many quiet milliseconds, or never (false). */
  autoSave?: boolean | number;
}

export interface StoreChangePayload {
  path: string;
  resourceId: number;
  key: string;
  value: unknown;
  exists: boolean;
}

/** What a store needs from the IPC client (IpcClient satisfies it). */
export interface StoreChannel {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn>;
}

export class Store {
  readonly path: string;
  /** The back end's resource id of the store, as `load` answered it. */
  readonly rid: number;
  private readonly channel: StoreChannel;

  constructor(channel: StoreChannel, path: string, rid: number) {
    this.channel = channel;
    this.path = path;
    this.rid = rid;
  }

  /** The key's value, or undefined when the store has no such key. */
  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.call<[T, boolean]>("get", { key });
    return exists ? value : undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    await this.call<null>("set", { key, value });
  }

  has(key: string): Promise<boolean> {
    return this.call<boolean>("has", { key });
  }

  /** Resolves to whether the key existed. */
  delete(key: string): Promise<boolean> {
    return this.call<boolean>("delete", { key });
  }

  async clear(): Promise<void> {
    await this.call<null>("clear");
  }

  /** Back to the defaults the store was first loaded with. */
  async reset(): Promise<void> {
    await this.call<null>("reset");
  }

  keys(): Promise<string[]> {
    return this.call<string[]>("keys");
  }

  values<T = unknown>(): Promise<T[]> {
    return this.call<T[]>("values");
  }

  entries<T = unknown>(): Promise<Array<[string, T]>> {
    return this.call<Array<[string, T]>>("entries");
  }

  length(): Promise<number> {
    return this.call<number>("length");
  }

  /** Rereads the file, dropping unsaved changes. */
  async reload(): Promise<void> {
    await this.call<null>("reload");
  }

  async save(): Promise<void> {
    await this.call<null>("save");
  }

  /** Hears every change to this store's `key`; the value is undefined once the key is gone. */
  onKeyChange<T>(key: string, cb: (value: T | undefined) => void): Promise<UnlistenFn> {
    return this.onChange<T>((changedKey, value) => {
      if (changedKey === key) cb(value);
    });
  }

  /** Hears every change to this store, whoever made it. */
  onChange<T>(cb: (key: string, value: T | undefined) => void): Promise<UnlistenFn> {
    // The event goes to every page for every store; only our path is ours.
    return this.channel.listen<StoreChangePayload>(STORE_CHANGE_EVENT, (e) => {
      const p = e.payload;
      if (typeof p !== "object" || p === null || p.path !== this.path) return;
      cb(p.key, p.exists ? (p.value as T) : undefined);
    });
  }

  private call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return this.channel.invoke<T>(`plugin:store|${command}`, { ...args, rid: this.rid });
  }
}

/** Opens the store file at `path` (relative to the local data folder). Options count only on a path's first load. */
export async function loadStore(channel: StoreChannel, path: string, options?: StoreOptions): Promise<Store> {
  const args: Record<string, unknown> = options === undefined ? { path } : { path, options };
  const rid = await channel.invoke<number>("plugin:store|load", args);
  return new Store(channel, path, rid);
}
