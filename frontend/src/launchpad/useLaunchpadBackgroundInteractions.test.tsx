import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useLaunchpadBackgroundInteractions, type BackgroundOptions } from "./useLaunchpadBackgroundInteractions";

function Surface(props: { options: BackgroundOptions }) {
  const bg = useLaunchpadBackgroundInteractions(props.options);
  return (
    <main
      data-testid="surface"
      onPointerDown={bg.handleBackgroundPointerDown}
      onPointerUp={bg.handleBackgroundPointerUp}
      onPointerCancel={bg.handleBackgroundPointerCancel}
      onClick={bg.handleBackgroundClick}
    >
      <button data-icon="" data-selection-key="a" data-testid="icon">
        a
      </button>
    </main>
  );
}

let options: BackgroundOptions;
beforeEach(() => {
  vi.useFakeTimers();
  options = {
    selectionMode: false,
    selectedIconKeys: [],
    setSelectedIconKeys: vi.fn(),
    clearSelection: vi.fn(),
    enterSelectionMode: vi.fn(),
    isAiOrganizeMode: false,
    hasSearchKeyword: false,
    isSearchPanelOpen: false,
    closeSearchPanel: vi.fn(),
    windowMode: "fullscreen",
    windowPersistentEnabled: false,
    isBackgroundCloseSuppressed: () => false,
    requestCloseLaunchpad: vi.fn(),
  };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function setup(overrides: Partial<BackgroundOptions> = {}) {
  Object.assign(options, overrides);
  const view = render(<Surface options={options} />);
  return view.getByTestId("surface");
}

const press = (el: Element, init: Partial<PointerEventInit> = {}) =>
  fireEvent.pointerDown(el, { button: 0, pointerId: 1, clientX: 10, clientY: 10, ...init });

describe("background clicks", () => {
  it.each([
    ["fullscreen, not persistent, no keyword", {}, true],
    ["medium window", { windowMode: "medium" }, false],
    ["large window", { windowMode: "large" }, false],
    ["persistent window", { windowPersistentEnabled: true }, false],
    ["with a keyword", { hasSearchKeyword: true }, false],
    ["within the focus grace", { isBackgroundCloseSuppressed: () => true }, false],
  ] as const)("%s: hides %s", (_name, overrides, hides) => {
    const surface = setup(overrides as Partial<BackgroundOptions>);
    press(surface);
    fireEvent.pointerUp(surface);
    fireEvent.click(surface);
    expect(options.requestCloseLaunchpad).toHaveBeenCalledTimes(hides ? 1 : 0);
  });

  it("a click on an icon is not a background click", () => {
    const surface = setup();
    const icon = surface.querySelector("[data-icon]")!;
    press(icon);
    fireEvent.click(icon);
    expect(options.requestCloseLaunchpad).not.toHaveBeenCalled();
  });

  it("with the search panel open a background click only closes the panel", () => {
    const surface = setup({ isSearchPanelOpen: true });
    press(surface);
    fireEvent.click(surface);
    expect(options.closeSearchPanel).toHaveBeenCalled();
    expect(options.requestCloseLaunchpad).not.toHaveBeenCalled();
  });
});

describe("long press", () => {
  it("420 ms on the background enters selection mode and swallows the release's click", () => {
    const surface = setup();
    press(surface);
    act(() => void vi.advanceTimersByTime(419));
    expect(options.enterSelectionMode).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(options.enterSelectionMode).toHaveBeenCalledTimes(1);
    fireEvent.pointerUp(surface);
    fireEvent.click(surface);
    expect(options.requestCloseLaunchpad).not.toHaveBeenCalled();
  });

  it.each([
    ["the secondary button", { button: 2 }],
    ["a release before 420 ms", {}],
  ])("%s starts nothing", (name, init) => {
    const surface = setup();
    press(surface, init);
    if (name.startsWith("a release")) {
      act(() => void vi.advanceTimersByTime(300));
      fireEvent.pointerUp(surface);
    }
    act(() => void vi.advanceTimersByTime(1000));
    expect(options.enterSelectionMode).not.toHaveBeenCalled();
  });
});

describe("rubber band", () => {
  it("a band over a tile selects it, added to the selection with Ctrl, and swallows the click for 60 ms", () => {
    const surface = setup({ selectionMode: true, selectedIconKeys: ["z"] });
    const icon = surface.querySelector<HTMLElement>("[data-selection-key]")!;
    icon.getBoundingClientRect = () => ({ left: 20, top: 20, right: 40, bottom: 40, width: 20, height: 20, x: 20, y: 20, toJSON() {} });
    press(surface, { ctrlKey: true });
    fireEvent.pointerMove(window, { pointerId: 1, clientX: 20, clientY: 20 });
    expect(options.setSelectedIconKeys).toHaveBeenLastCalledWith(["z", "a"]);
    fireEvent.pointerUp(window, { pointerId: 1, clientX: 20, clientY: 20 });
    fireEvent.click(surface);
    expect(options.clearSelection).not.toHaveBeenCalled();
  });

  it("passes over icons in an inert part of the page, such as a hidden page under the shown one", () => {
    const surface = setup({ selectionMode: true });
    const hidden = document.createElement("div");
    hidden.inert = true;
    hidden.innerHTML = '<button data-icon="" data-selection-key="b">b</button>';
    surface.appendChild(hidden);
    const rect = { left: 20, top: 20, right: 40, bottom: 40, width: 20, height: 20, x: 20, y: 20, toJSON() {} };
    for (const el of surface.querySelectorAll<HTMLElement>("[data-selection-key]")) el.getBoundingClientRect = () => rect;
    press(surface);
    fireEvent.pointerMove(window, { pointerId: 1, clientX: 20, clientY: 20 });
    expect(options.setSelectedIconKeys).toHaveBeenLastCalledWith(["a"]);
    fireEvent.pointerUp(window, { pointerId: 1, clientX: 20, clientY: 20 });
  });

  it("starts no text selection while it runs, and only then", () => {
    const surface = setup({ selectionMode: true });
    const title = surface.querySelector("[data-testid=icon]")!.firstChild!;
    window.getSelection()!.selectAllChildren(surface);
    const selectStart = () => {
      const event = new Event("selectstart", { bubbles: true, cancelable: true });
      title.dispatchEvent(event);
      return event.defaultPrevented;
    };
    press(surface);
    expect(window.getSelection()!.rangeCount).toBe(0);
    expect(selectStart()).toBe(true);
    fireEvent.pointerUp(window, { pointerId: 1, clientX: 30, clientY: 30 });
    expect(selectStart()).toBe(false);
  });

  it("a band that moved only 2 px is a click and leaves selection mode", () => {
    const surface = setup({ selectionMode: true });
    press(surface);
    fireEvent.pointerMove(window, { pointerId: 1, clientX: 12, clientY: 12 });
    fireEvent.pointerUp(window, { pointerId: 1, clientX: 12, clientY: 12 });
    fireEvent.click(surface);
    expect(options.clearSelection).toHaveBeenCalledTimes(1);
  });
});
