import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { IconGrid } = await import("./IconGrid");
const { LAYOUT_KEY, clearLayoutWriteCache } = await import("../../layout/layoutPayload");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { I18nProvider } = await import("../../i18n");
const { ToastProvider } = await import("../../toast/ToastProvider");

const icon = (id: string) => ({ id, name: id.toUpperCase(), path: `C:\\${id}.lnk` });
let stored: Record<string, string> = {};

beforeEach(() => {
  stored = {};
  clearLayoutWriteCache();
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE, launchpadGridViewMode: "paged", dockEnabled: true });
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  ipc.handlers.clear();
  ipc.serveLayoutPayloads(() => stored);
  ipc.module.invoke.mockClear();
  // The grid measures its container; an empty box would give a 1 x 1 grid, which is never laid out.
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(1152);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(480);
});
afterEach(cleanup);

type Props = Parameters<typeof IconGrid>[0];
function view(props: Partial<Props> & Pick<Props, "icons">) {
  const all: Props = { layoutResetToken: 0, importPlacementRequest: null, ...props };
  const tree = (p: Props) => (
    <I18nProvider>
      <ToastProvider>
        <IconGrid {...p} />
      </ToastProvider>
    </I18nProvider>
  );
  const out = render(tree(all));
  return { rerender: (next: Partial<Props>) => out.rerender(tree({ ...all, ...next })) };
}

const shown = () => [...document.querySelectorAll("[data-grid-entry]")].map((el) => el.getAttribute("data-grid-entry"));

describe("IconGrid", () => {
  it("shows a fresh packing without storing it while the store cannot be read, and loads the stored layout once it can", async () => {
    const payload = JSON.stringify({
      version: 9,
      items: [
        { type: "icon", key: "d" },
        { type: "folder", id: "f", name: "Tools", size: "1x1", children: ["a", "b"] },
        { type: "icon", key: "c" },
      ],
      slots: ["folder:f", "c"],
      dockKeys: ["d"],
    });
    stored[LAYOUT_KEY] = payload;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let readable = false;
    ipc.handlers.set("get_layout_payload", (args) => {
      if (!readable) throw "Failed to open SQLite database app_state.db: file is not a database";
      return stored[String(args.key)] ?? null;
    });
    const v = view({ icons: ["a", "b", "c", "d"].map(icon) });
    await waitFor(() => expect(shown()).toEqual(["a", "b", "c", "d"]));
    v.rerender({ icons: ["a", "b", "c", "d", "e"].map(icon) });
    await waitFor(() => expect(shown()).toEqual(["a", "b", "c", "d", "e"]));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "set_layout_payload")).toEqual([]);
    expect(stored[LAYOUT_KEY]).toBe(payload);
    expect([...document.querySelectorAll("[role='alert']")].filter((el) => el.textContent?.includes("现有布局不会被修改。"))).toHaveLength(1);
    expect(error.mock.calls.filter(([line]) => line === "Failed to load launchpad layout:")).toHaveLength(1);

    // The next hydration reads again (a timer also would; its pauses are tested with the hook).
    readable = true;
    v.rerender({ icons: ["a", "b", "c", "d", "e"].map(icon).reverse() });
    await waitFor(() => expect(shown()).toEqual(["folder:f", "c", "e"]));
    // The stored arrangement survived: the next write carries its folder and dock.
    await waitFor(() => expect(JSON.parse(stored[LAYOUT_KEY]!).slots.filter(Boolean)).toEqual(["folder:f", "c", "e"]));
    const kept = JSON.parse(stored[LAYOUT_KEY]!);
    expect(kept.dockKeys).toEqual(["d"]);
    expect(kept.items[1]).toEqual({ type: "folder", id: "f", name: "Tools", size: "1x1", children: ["a", "b"] });
  });

  it("takes the tiles off the pointer's hit testing while a drag runs, and gives it back after the drop", async () => {
    view({ icons: ["a", "b", "c"].map(icon) });
    await waitFor(() => expect(shown()).toEqual(["a", "b", "c"]));
    const frame = document.querySelector<HTMLElement>(".launchpad-edit-grid-motion")!;
    const tile = document.querySelector<HTMLElement>("[data-grid-entry='b']")!;
    expect(frame.style.pointerEvents).toBe("");
    fireEvent.pointerDown(tile, { button: 0, pointerId: 1, clientX: 10, clientY: 10 });
    // The long press starts the drag.
    await waitFor(() => expect(document.querySelector("[data-paged-grid]")!.getAttribute("data-drag-context")).toBe("outer"), { timeout: 2000 });
    expect(frame.style.pointerEvents).toBe("none");
    fireEvent.pointerUp(window, { button: 0, pointerId: 1, clientX: 10, clientY: 10 });
    await waitFor(() => expect(document.querySelector("[data-paged-grid]")!.hasAttribute("data-drag-context")).toBe(false));
    expect(frame.style.pointerEvents).toBe("");
  });

  it("draws the shown page and the pages kept beside it on layers of their own before any turn", async () => {
    view({ icons: Array.from({ length: 120 }, (_, i) => icon(`i${String(i).padStart(3, "0")}`)) });
    await waitFor(() => expect(document.querySelectorAll("[data-page-built][aria-hidden='true']")).toHaveLength(1), { timeout: 3000 });
    const boxes = [...document.querySelectorAll<HTMLElement>("[data-page-built]")];
    expect(boxes.map((box) => [box.getAttribute("data-grid-page"), box.style.willChange])).toEqual([
      ["0", "opacity"],
      [null, "opacity"],
    ]);
  });

  it("adds the new page's other neighbour once the turn's slide is over, not in the turn", async () => {
    view({ icons: Array.from({ length: 200 }, (_, i) => icon(`i${String(i).padStart(3, "0")}`)) });
    const boxes = () => [...document.querySelectorAll<HTMLElement>(".launchpad-edit-grid-motion > div")];
    await waitFor(() => expect(document.querySelectorAll("[data-page-built][aria-hidden='true']")).toHaveLength(1), { timeout: 3000 });
    expect(boxes()).toHaveLength(2);
    act(() => fireEvent.click(document.querySelector("button[aria-label='Next page']")!));
    expect(document.querySelector("[data-grid-page]")!.getAttribute("data-grid-page")).toBe("1");
    expect(document.querySelector("[data-paged-grid]")!.hasAttribute("data-page-sliding")).toBe(true);
    expect(boxes()).toHaveLength(2);
    await waitFor(() => expect(document.querySelector("[data-paged-grid]")!.hasAttribute("data-page-sliding")).toBe(false), { timeout: 2000 });
    expect(boxes()).toHaveLength(3);
  });

  it("turns to a page it drew ahead: that box is shown as it is and slides in, and the old page's own box slides out", async () => {
    const slides: Array<{ el: Element; from: unknown; to: unknown }> = [];
    const proto = HTMLElement.prototype as unknown as Record<string, unknown>;
    Object.defineProperty(proto, "animate", {
      configurable: true,
      value(this: Element, frames: Keyframe[]) {
        slides.push({ el: this, from: frames[0]!.transform, to: frames[frames.length - 1]!.transform });
        return { cancel: () => {}, currentTime: 0 };
      },
    });
    try {
      view({ icons: Array.from({ length: 120 }, (_, i) => icon(`i${String(i).padStart(3, "0")}`)) });
      const shownBox = () => document.querySelector<HTMLElement>("[data-grid-page]")!;
      await waitFor(() => expect(shownBox()?.getAttribute("data-grid-page")).toBe("0"));
      // The next page is built ahead, a few tiles a frame, in a hidden box of its own.
      const nextBox = () => [...document.querySelectorAll<HTMLElement>("[data-page-built][aria-hidden='true']")];
      await waitFor(() => expect(nextBox()).toHaveLength(1), { timeout: 3000 });
      const [ahead] = nextBox();
      const aheadTiles = [...ahead!.querySelectorAll("[data-icon]")];
      expect(aheadTiles).toHaveLength(52);
      const old = shownBox();
      const clone = vi.spyOn(Node.prototype, "cloneNode");
      act(() => fireEvent.click(document.querySelector("button[aria-label='Next page']")!));
      expect(clone).not.toHaveBeenCalled();
      expect(shownBox()).toBe(ahead);
      expect(shownBox().getAttribute("data-grid-page")).toBe("1");
      expect([...ahead!.querySelectorAll("[data-icon]")]).toEqual(aheadTiles);
      expect(shown().slice(0, 2)).toEqual(["i052", "i053"]);
      const width = 13 * 76 + 12 * 8;
      expect(slides.map((s) => [s.el === old ? "old" : s.el === ahead ? "new" : "other", s.from, s.to])).toEqual([
        ["old", "translateX(0)", `translateX(-${width}px)`],
        ["new", `translateX(${width}px)`, "translateX(0)"],
      ]);
    } finally {
      delete proto.animate;
    }
  });
});
