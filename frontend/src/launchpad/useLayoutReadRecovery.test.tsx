import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { ToastProvider } from "../toast/ToastProvider";
import { LAYOUT_READ_RETRY_MS, useLayoutReadRecovery, type LayoutReadRecovery } from "./useLayoutReadRecovery";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function mount(retry: () => void): { recovery: () => LayoutReadRecovery } {
  let current: LayoutReadRecovery | null = null;
  function Probe() {
    current = useLayoutReadRecovery(retry);
    return null;
  }
  render(
    <ToastProvider>
      <Probe />
    </ToastProvider>,
  );
  return { recovery: () => current! };
}

describe("useLayoutReadRecovery", () => {
  it("says so once, retries after growing pauses while reads fail, and stops once one succeeds", () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const retry = vi.fn();
    const { recovery } = mount(retry);
    expect(recovery().unread()).toBe(false);
    for (const [attempt, pause] of [LAYOUT_READ_RETRY_MS[0], LAYOUT_READ_RETRY_MS[1], LAYOUT_READ_RETRY_MS[2]].entries()) {
      act(() => recovery().failed("file is not a database"));
      expect(recovery().unread()).toBe(true);
      // One notice on screen (a toast lasts less than the pauses after the first).
      if (attempt === 0) expect(document.querySelectorAll("[role='alert']")).toHaveLength(1);
      act(() => vi.advanceTimersByTime(pause - 1));
      expect(retry).toHaveBeenCalledTimes(attempt);
      act(() => vi.advanceTimersByTime(1));
      expect(retry).toHaveBeenCalledTimes(attempt + 1);
    }
    expect(error.mock.calls.filter(([line]) => line === "Failed to load launchpad layout:")).toHaveLength(1);

    act(() => recovery().failed("again"));
    act(() => recovery().succeeded());
    expect(recovery().unread()).toBe(false);
    act(() => vi.advanceTimersByTime(LAYOUT_READ_RETRY_MS.at(-1)!));
    expect(retry).toHaveBeenCalledTimes(3);
  });
});
