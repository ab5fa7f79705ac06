// A view's stored arrangement is read once per reset token: hydrations that
// overlap the read (a re-fetched icon list while it is on its way) wait for the
// same answer instead of asking the store again. A read that failed is not
// kept, so the next hydration asks again.

import type { LayoutRead } from "../../layout/layoutPayload";

export class StoredLayoutReader {
  private entry: { token: number; read: Promise<LayoutRead> } | null = null;

  /** `start` sends one read of the store for reset token `token`. */
  constructor(private readonly start: (token: number) => Promise<LayoutRead>) {}

  /** The read for `token`; `fresh` drops a kept answer (the store may have changed meanwhile). */
  read(token: number, fresh = false): Promise<LayoutRead> {
    if (fresh || (this.entry !== null && this.entry.token !== token)) this.entry = null;
    if (this.entry === null) {
      const entry = { token, read: this.start(token) };
      this.entry = entry;
      void entry.read.then((read) => {
        if (!read.readable && this.entry === entry) this.entry = null;
      });
    }
    return this.entry.read;
  }
}
