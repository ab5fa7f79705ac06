// The open folder of a grid view. Opening and an animated close mark the
// folder as sharing its layout with the tile for the length of the morph, so
// that tile and panel animate into each other; the drag host reads and sets
// the open folder synchronously through `current` and `set`.

import { useCallback, useEffect, useRef, useState } from "react";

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
  useEffect(() => () => void (sharedTimer.current !== null && clearTimeout(sharedTimer.current)), []);

  const set = useCallback((id: string | null) => {
    openRef.current = id;
    setOpenFolderId(id);
  }, []);
  const markShared = useCallback((id: string | null) => {
    if (sharedTimer.current !== null) clearTimeout(sharedTimer.current);
    setSharedFolderId(id);
    sharedTimer.current = id === null ? null : setTimeout(() => setSharedFolderId(null), SHARED_LAYOUT_MS);
  }, []);
  const open = useCallback(
    (id: string) => {
      markShared(id);
      set(id);
    },
    [markShared, set],
  );
  const close = useCallback(
    (animated: boolean) => {
      const id = openRef.current;
      if (animated && id !== null) {
        markShared(id);
        requestAnimationFrame(() => set(null));
      } else {
        markShared(null);
        set(null);
      }
    },
    [markShared, set],
  );
  const current = useCallback(() => openRef.current, []);
  return { openFolderId, sharedFolderId, current, set, open, close };
}
