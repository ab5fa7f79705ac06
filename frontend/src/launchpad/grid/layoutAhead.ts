// The paged layout read ahead: the page asks for the stored arrangement as it starts, while
// the icon list is still on its way. The back end answers calls one after another, so a read
// sent once the list has arrived waits behind the next list's build (a focus re-sync asks for
// one at start) before the first page can be laid out.

import { readLayoutResult, type LayoutRead } from "../../layout/layoutPayload";

let ahead: { token: number; read: Promise<LayoutRead> } | null = null;

/** Starts the read for the grid's first hydration under reset token `token`. */
export function readPagedLayoutAhead(token: number): void {
  ahead = { token, read: readLayoutResult("paged") };
}

/**
 * The read made ahead, for one hydration under the same reset token; null when there is none
 * or it belongs to another token (a reset since then wrote the layout anew).
 */
export function takePagedLayoutAhead(token: number): Promise<LayoutRead> | null {
  const taken = ahead;
  ahead = null;
  return taken !== null && taken.token === token ? taken.read : null;
}

export function dropPagedLayoutAhead(): void {
  ahead = null;
}
