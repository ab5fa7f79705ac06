// The launchpad's assistant mode: whether it is on, whether its pane is open,
// the pane's run state, and the window widened for the pane while it is open.

import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { getCurrentWindow } from "../ipc";
import { AI_PANE_WIDTH, restoreFromPane, widenForPane, type WidenedWindow } from "./aiOrganizeWindow";

export interface AiRunState {
  canApply: boolean;
  applying: boolean;
  hasPreview: boolean;
}

export const NO_AI_RUN: AiRunState = { canApply: false, applying: false, hasPreview: false };

export interface AiOrganizeModeOptions {
  surfaceRef: RefObject<HTMLElement | null>;
  /** Called as the mode starts: selection mode and the search panel give way to it. */
  onStart: () => void;
  /** Called after a failed widening; the pane stays closed and the mode on. */
  onResizeFailed: () => void;
}

export function useAiOrganizeMode(options: AiOrganizeModeOptions) {
  const [mode, setMode] = useState(false);
  const [paneOpen, setPaneOpen] = useState(false);
  const [runState, setRunState] = useState<AiRunState>(NO_AI_RUN);
  const [widened, setWidened] = useState<WidenedWindow | null>(null);
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const chain = useRef<Promise<void>>(Promise.resolve());
  const current = useRef<WidenedWindow | null>(null);
  const [viewWidth, setViewWidth] = useState(() => window.innerWidth);

  useEffect(() => {
    const onResize = () => setViewWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  const wantOpen = mode && paneOpen;
  useEffect(() => {
    chain.current = chain.current.then(async () => {
      const win = getCurrentWindow();
      if (wantOpen && current.current === null) {
        try {
          const width = optionsRef.current.surfaceRef.current?.getBoundingClientRect().width ?? null;
          const next = await widenForPane(win, width);
          current.current = next;
          setWidened(next);
        } catch (err) {
          current.current = null;
          setWidened(null);
          setPaneOpen(false);
          console.error("Failed to resize launchpad for AI organize panel:", err);
          optionsRef.current.onResizeFailed();
        }
      } else if (!wantOpen && current.current !== null) {
        const kept = current.current;
        current.current = null;
        setWidened(null);
        try {
          await restoreFromPane(win, kept);
        } catch (err) {
          console.error("Failed to restore launchpad size after AI organize panel:", err);
        }
      }
    });
  }, [wantOpen]);

  const start = useCallback(() => {
    optionsRef.current.onStart();
    setMode(true);
    setPaneOpen(true);
  }, []);

  /** The window button: toggles the pane in the mode, else starts the mode afresh. */
  const toggleFromButton = useCallback(() => {
    if (mode) {
      setPaneOpen((open) => !open);
      return;
    }
    setRunState(NO_AI_RUN);
    start();
  }, [mode, start]);

  const leave = useCallback(() => {
    setPaneOpen(false);
    setMode(false);
    setRunState(NO_AI_RUN);
  }, []);

  return {
    mode,
    paneOpen,
    setPaneOpen,
    runState,
    setRunState,
    /** The pane is shown only once the window has been widened for it. */
    ready: widened !== null,
    mainWidth: widened?.mainWidth ?? null,
    /**
     * The open pane leaves the launchpad part less room than it had before: the page did not
     * grow with the window (a view that keeps its size), so the grid fits itself to the rest.
     */
    narrowed: widened !== null && paneOpen && viewWidth - AI_PANE_WIDTH < widened.mainWidth - 0.5,
    start,
    toggleFromButton,
    leave,
  };
}
