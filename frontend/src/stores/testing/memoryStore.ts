// Test-only: an in-memory store file with the store plug-in's semantics that
// the front-end stores rely on, and hooks to make single operations fail.

import type { KeyValueStore } from "../keyValue";

export class MemoryStore implements KeyValueStore {
  data: Record<string, unknown>;
  /** What reload() brings back; defaults to the current data (nothing unsaved). */
  onDisk: Record<string, unknown> | null = null;
  saves = 0;
  failSet: ((key: string, value: unknown) => unknown) | null = null;
  failReload: unknown = null;

  constructor(initial: Record<string, unknown> = {}) {
    this.data = structuredClone(initial);
  }

  async get<T>(key: string): Promise<T | undefined> {
    return Object.prototype.hasOwnProperty.call(this.data, key) ? (structuredClone(this.data[key]) as T) : undefined;
  }
  async set(key: string, value: unknown): Promise<void> {
    const failure = this.failSet?.(key, value);
    if (failure !== undefined && failure !== null) throw failure;
    this.data[key] = structuredClone(value);
  }
  async delete(key: string): Promise<boolean> {
    const had = Object.prototype.hasOwnProperty.call(this.data, key);
    delete this.data[key];
    return had;
  }
  async keys(): Promise<string[]> {
    return Object.keys(this.data);
  }
  async save(): Promise<void> {
    this.saves++;
    this.onDisk = structuredClone(this.data);
  }
  async reload(): Promise<void> {
    if (this.failReload !== null) throw this.failReload;
    if (this.onDisk !== null) this.data = structuredClone(this.onDisk);
  }
}
