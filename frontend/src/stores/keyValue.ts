// The part of a store handle the front-end stores use, so tests can stand in
// an in-memory store for the store plug-in.

export interface KeyValueStore {
  get<T>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  keys(): Promise<string[]>;
  save(): Promise<void>;
  reload(): Promise<void>;
}

export type StoreGetter = () => Promise<KeyValueStore>;
