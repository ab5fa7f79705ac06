import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { FolderPreviewSurface } from "./dropVisuals";

const icon = { id: "1", name: "Notes", path: "C:\\Notes.lnk" };

function surface(active: boolean) {
  return <FolderPreviewSurface active={active} icon={icon} imgSize={48} reorderAnimationMs={300} tileWidth={76} tileHeight={93} titleLines="two" />;
}

const shown = () => document.querySelector<HTMLElement>("[data-folder-preview-surface]");

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the folder-preview surface of an icon", () => {
  it("is not drawn while idle, grows in from the idle look and stays until it has faded out", () => {
    const view = render(surface(false));
    expect(shown()).toBeNull();

    view.rerender(surface(true));
    // Mounted in the idle look first, so that its transition has a start.
    expect(shown()!.style.opacity).toBe("0");
    expect(shown()!.style.transform).toBe("scale(0.94)");
    act(() => void vi.advanceTimersByTime(40));
    expect(shown()!.getAttribute("data-folder-preview-surface")).toBe("active");
    expect(shown()!.style.opacity).toBe("1");
    expect(shown()!.style.transform).toBe("scale(1)");

    view.rerender(surface(false));
    expect(shown()!.getAttribute("data-folder-preview-surface")).toBe("idle");
    expect(shown()!.style.opacity).toBe("0");
    act(() => void vi.advanceTimersByTime(299));
    expect(shown()).not.toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(shown()).toBeNull();
  });

  it("comes back at once when the hover returns during the fade", () => {
    const view = render(surface(true));
    act(() => void vi.advanceTimersByTime(40));
    view.rerender(surface(false));
    act(() => void vi.advanceTimersByTime(100));
    view.rerender(surface(true));
    act(() => void vi.advanceTimersByTime(400));
    expect(shown()!.style.opacity).toBe("1");
  });
});
