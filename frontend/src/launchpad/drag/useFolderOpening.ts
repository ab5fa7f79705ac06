// The open folder of a grid view. Opening and an animated close mark the
// folder as sharing its layout with the tile for the length of the morph, so
// that tile and panel animate into each other; the drag host reads and sets
// the open folder synchronously through `current` and `set`.
//
// The mark comes one frame before the change it animates: the layout engine
// morphs an element only from a surface that already carried the shared id
// in an earlier commit (it measures it there), so the panel opens, and goes,
// on the frame after its tile was marked.

import { useCallback, useEffect, useRef, useState } from "react";
import { prefersReducedMotion } from "./dragViewState";

const SHARED_LAYOUT_MS = 320;

export interface FolderOpening {
  openFolderId: string | null;
  sharedFolderId: string | null;
  current: () => string | null;
  set: (id: string | null) => void;
  open: (id: string) => void;
  close: (animated: boolean) => void;
}

export function useFolderOpening(): FolderOpening {
  const [openFolderId, setOpenFolderId] = useState<string | null>(null);
  const [sharedFolderId, setSharedFolderId] = useState<string | null>(null);
  const openRef = useRef(openFolderId);
  const sharedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pendingFrame = useRef<number | null>(null);
  const cancelPending = () => {
    if (pendingFrame.current !== null) cancelAnimationFrame(pendingFrame.current);
    pendingFrame.current = null;
  };
  useEffect(
    () => () => {
      if (sharedTimer.current !== null) clearTimeout(sharedTimer.current);
      if (pendingFrame.current !== null) cancelAnimationFrame(pendingFrame.current);
    },
    [],
  );

  const set = useCallback((id: string | null) => {
    cancelPending();
    openRef.current = id;
    setOpenFolderId(id);
  }, []);
  const markShared = useCallback((id: string | null) => {
    if (sharedTimer.current !== null) clearTimeout(sharedTimer.current);
    setSharedFolderId(id);
    sharedTimer.current = id === null ? null : setTimeout(() => setSharedFolderId(null), SHARED_LAYOUT_MS);
  }, []);
  /** Marks the folder now and shows `next` as the open folder on the next frame (at once without motion). */
  const markThenSet = useCallback(
    (id: string, next: string | null) => {
      if (prefersReducedMotion()) {
        markShared(null);
        set(next);
        return;
      }
      markShared(id);
      cancelPending();
      pendingFrame.current = requestAnimationFrame(() => {
        pendingFrame.current = null;
        set(next);
      });
    },
    [markShared, set],
  );
  const open = useCallback((id: string) => markThenSet(id, id), [markThenSet]);
  const close = useCallback(
    (animated: boolean) => {
      const id = openRef.current;
      if (animated && id !== null) markThenSet(id, null);
      else {
        markShared(null);
        set(null);
      }
    },
    [markShared, markThenSet, set],
  );
  const current = useCallback(() => openRef.current, []);
  return { openFolderId, sharedFolderId, current, set, open, close };
}
