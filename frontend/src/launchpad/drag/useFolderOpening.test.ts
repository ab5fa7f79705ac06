import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useFolderOpening } from "./useFolderOpening";
import { installReducedMotionQuery } from "../../testing/reducedMotionQuery";

const motion = installReducedMotionQuery();

// Animation frames run when the test says so.
let frames: Array<FrameRequestCallback> = [];
const runFrame = () =>
  act(() => {
    const due = frames;
    frames = [];
    for (const callback of due) callback(performance.now());
  });

beforeEach(() => {
  frames = [];
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
  vi.spyOn(window, "cancelAnimationFrame").mockImplementation((handle) => {
    frames[handle - 1] = () => {};
  });
});
afterEach(() => {
  motion.reduce = false;
  vi.useRealTimers();
});

const state = (h: { current: ReturnType<typeof useFolderOpening> }) => ({ open: h.current.openFolderId, shared: h.current.sharedFolderId });

describe("opening and closing a folder", () => {
  it("marks the folder's surface a frame before the panel opens and before it goes, and clears the mark 320 ms after", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { result } = renderHook(() => useFolderOpening());
    act(() => result.current.open("F"));
    // The surface carries the shared id in a commit of its own, so the panel can grow out of it.
    expect(state(result)).toEqual({ open: null, shared: "F" });
    runFrame();
    expect(state(result)).toEqual({ open: "F", shared: "F" });
    expect(result.current.current()).toBe("F");
    act(() => vi.advanceTimersByTime(320));
    expect(state(result)).toEqual({ open: "F", shared: null });

    act(() => result.current.close(true));
    expect(state(result)).toEqual({ open: "F", shared: "F" });
    runFrame();
    expect(state(result)).toEqual({ open: null, shared: "F" });
    act(() => vi.advanceTimersByTime(320));
    expect(state(result)).toEqual({ open: null, shared: null });
  });

  it("a close before the opening frame wins, and an immediate close clears both at once", () => {
    const { result } = renderHook(() => useFolderOpening());
    act(() => result.current.open("F"));
    act(() => result.current.close(false));
    runFrame();
    expect(state(result)).toEqual({ open: null, shared: null });

    act(() => result.current.open("G"));
    runFrame();
    act(() => result.current.close(false));
    expect(state(result)).toEqual({ open: null, shared: null });
  });

  it("under reduced motion opens and closes at once without marking anything", () => {
    motion.reduce = true;
    const { result } = renderHook(() => useFolderOpening());
    act(() => result.current.open("F"));
    expect(state(result)).toEqual({ open: "F", shared: null });
    act(() => result.current.close(true));
    expect(state(result)).toEqual({ open: null, shared: null });
    expect(frames).toHaveLength(0);
  });
});
