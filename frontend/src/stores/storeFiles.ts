// One lazily opened store handle per file for the life of the page. The
// handle is opened on first use; a failed open is forgotten so the next call
// tries again instead of failing forever.

import { loadStore, type Store } from "../ipc";

export type StoreLoader = (path: string) => Promise<Store>;

export class StoreFiles {
  private readonly loader: StoreLoader;
  private readonly handles = new Map<string, Promise<Store>>();

  constructor(loader: StoreLoader) {
    this.loader = loader;
  }

  get(path: string): Promise<Store> {
    let handle = this.handles.get(path);
    if (handle === undefined) {
      handle = this.loader(path);
      this.handles.set(path, handle);
      handle.catch(() => {
        if (this.handles.get(path) === handle) this.handles.delete(path);
      });
    }
    return handle;
  }
}

// No load options: the store plug-in's defaults apply, including its own
// delayed automatic save after each change.
export const storeFiles = new StoreFiles((path) => loadStore(path));
