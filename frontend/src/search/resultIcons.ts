// Pictures of file hits: one `get_search_result_icons` call per page of
// results, cached by lower-cased path for the life of the page.

import { invoke } from "../ipc";
import type { SearchIconResult, SearchResultItem } from "./searchTypes";

export const RESULT_ICON_SIZE = 32;
export const MAX_ICONS_PER_CALL = 128;

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

export class ResultIconCache {
  private readonly icons = new Map<string, string>();
  private readonly asked = new Set<string>();

  constructor(private readonly call: Invoke = invoke as Invoke) {}

  get(path: string): string | undefined {
    return this.icons.get(path.toLowerCase());
  }

  /** Asks once for the paths of a page not asked for before; resolves true when something new arrived. */
  async loadPage(items: readonly SearchResultItem[]): Promise<boolean> {
    const requests = items
      .filter((item) => !this.asked.has(item.path.toLowerCase()))
      .map((item) => ({ path: item.path, isFolder: item.isFolder }));
    if (requests.length === 0) return false;
    for (const request of requests) this.asked.add(request.path.toLowerCase());
    // The command answers at most 128 paths per call, so a page of 200 takes two.
    let arrived = false;
    for (let start = 0; start < requests.length; start += MAX_ICONS_PER_CALL) {
      const batch = requests.slice(start, start + MAX_ICONS_PER_CALL);
      try {
        const answers = await this.call<SearchIconResult[]>("get_search_result_icons", { requests: batch, iconSize: RESULT_ICON_SIZE });
        for (const answer of answers) if (answer.iconBase64 !== "") this.icons.set(answer.path.toLowerCase(), answer.iconBase64);
        arrived ||= answers.length > 0;
      } catch (err) {
        for (const request of batch) this.asked.delete(request.path.toLowerCase());
        console.error("Failed to load search result icons:", err);
      }
    }
    return arrived;
  }
}
