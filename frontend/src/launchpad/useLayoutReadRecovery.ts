// A grid view whose stored arrangement could not be read (the store or the
// call failed, as opposed to no row or a text that does not parse) shows a
// fresh packing of the icons but must not store it: that would replace the
// user's folders, dock and order with it. This hook tells the user once per
// failure, keeps the view's writes off meanwhile, and asks the view to read
// again after a growing pause until a read succeeds.

import { useCallback, useEffect, useMemo, useRef } from "react";
import { t } from "../i18n";
import { useToast } from "../toast/ToastProvider";

/** Pauses before each new read, the last one repeated. */
export const LAYOUT_READ_RETRY_MS = [1000, 2000, 5000, 10_000, 30_000] as const;

export interface LayoutReadRecovery {
  /** True from a failed read until a read succeeds: the view neither writes nor hydrates from memory. */
  unread: () => boolean;
  /** A read failed: says so the first time, and schedules `retry`. */
  failed: (error: unknown) => void;
  /** A read succeeded: writes may go on, no retry is pending. */
  succeeded: () => void;
}

export function useLayoutReadRecovery(retry: () => void): LayoutReadRecovery {
  const toast = useToast();
  const toastRef = useRef(toast);
  toastRef.current = toast;
  const retryRef = useRef(retry);
  retryRef.current = retry;
  const state = useRef<{ unread: boolean; attempt: number; timer: ReturnType<typeof setTimeout> | null }>({
    unread: false,
    attempt: 0,
    timer: null,
  });

  const stopTimer = () => {
    if (state.current.timer !== null) clearTimeout(state.current.timer);
    state.current.timer = null;
  };
  useEffect(() => stopTimer, []);

  const failed = useCallback((error: unknown) => {
    const s = state.current;
    if (!s.unread) {
      console.error("Failed to load launchpad layout:", error);
      toastRef.current.error(t("现有布局不会被修改。"), { key: "launchpad-layout-unread" });
    }
    s.unread = true;
    stopTimer();
    const pause = LAYOUT_READ_RETRY_MS[Math.min(s.attempt, LAYOUT_READ_RETRY_MS.length - 1)];
    s.attempt += 1;
    s.timer = setTimeout(() => {
      s.timer = null;
      retryRef.current();
    }, pause);
  }, []);

  const succeeded = useCallback(() => {
    state.current.unread = false;
    state.current.attempt = 0;
    stopTimer();
  }, []);

  return useMemo(() => ({ unread: () => state.current.unread, failed, succeeded }), [failed, succeeded]);
}
