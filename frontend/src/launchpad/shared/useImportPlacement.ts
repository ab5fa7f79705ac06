// Icons that an import brings in: each request is placed once, when the view
// has laid its arrangement out, and the placed icons glow for a while.

import { useCallback, useEffect, useRef, useState } from "react";

export const IMPORT_HIGHLIGHT_MS = 4200;

export interface ImportPlacementRequest {
  token: number;
  iconKeys: string[];
  targetGroupId?: string | null;
}

/** The keys that glow, and a call that makes `keys` glow (ending an earlier glow). */
export function useImportGlow(): [ReadonlySet<string>, (keys: readonly string[]) => void] {
  const [highlighted, setHighlighted] = useState<ReadonlySet<string>>(new Set());
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const glow = useCallback((keys: readonly string[]) => {
    setHighlighted(new Set(keys));
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setHighlighted(new Set());
    }, IMPORT_HIGHLIGHT_MS);
  }, []);
  useEffect(() => () => void (timer.current !== null && clearTimeout(timer.current)), []);
  return [highlighted, glow];
}

/**
 * Places each request once the view is laid out. `place` puts the request's icons into the
 * arrangement and gives the keys it placed, or null while it cannot place yet (the request
 * is then tried again on the next change). Gives the keys that glow.
 */
export function useImportPlacement(
  request: ImportPlacementRequest | null,
  laidOut: boolean,
  dims: unknown,
  place: (request: ImportPlacementRequest) => readonly string[] | null,
): ReadonlySet<string> {
  const [highlighted, glow] = useImportGlow();
  const seen = useRef(new Set<number>());
  useEffect(() => {
    if (request === null || !laidOut || seen.current.has(request.token)) return;
    const placed = place(request);
    if (placed === null) return;
    seen.current.add(request.token);
    if (placed.length > 0) glow(placed);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request, laidOut, dims]);
  return highlighted;
}
