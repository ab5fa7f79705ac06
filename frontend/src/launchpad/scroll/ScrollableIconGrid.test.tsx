import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { ScrollableIconGrid } = await import("./ScrollableIconGrid");
const { SCROLL_LAYOUT_KEY, clearLayoutWriteCache } = await import("../../layout/layoutPayload");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { I18nProvider } = await import("../../i18n");
const { ToastProvider } = await import("../../toast/ToastProvider");

const icon = (id: string) => ({ id, name: id.toUpperCase(), path: `C:\\${id}.lnk` });
let stored: Record<string, string> = {};

beforeEach(() => {
  stored = {};
  clearLayoutWriteCache();
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE, launchpadGridViewMode: "scroll", dockEnabled: false });
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  ipc.handlers.clear();
  ipc.serveLayoutPayloads(() => stored);
});
afterEach(cleanup);

type Props = Parameters<typeof ScrollableIconGrid>[0];
function view(props: Partial<Props> & Pick<Props, "icons">) {
  const all: Props = { layoutResetToken: 0, importPlacementRequest: null, ...props };
  const out = render(
    <I18nProvider>
      <ToastProvider>
        <ScrollableIconGrid {...all} />
      </ToastProvider>
    </I18nProvider>,
  );
  return {
    rerender: (next: Partial<Props>) =>
      out.rerender(
        <I18nProvider>
          <ToastProvider>
            <ScrollableIconGrid {...all} {...next} />
          </ToastProvider>
        </I18nProvider>,
      ),
  };
}

const shown = () => [...document.querySelectorAll("[data-scroll-sortable-id]")].map((el) => el.getAttribute("data-scroll-sortable-id"));
const storedGroups = () => (stored[SCROLL_LAYOUT_KEY] ? JSON.parse(stored[SCROLL_LAYOUT_KEY]!).scrollGroups : undefined);

describe("ScrollableIconGrid", () => {
  it("starts without a payload with one group holding every icon in store order, and stores it", async () => {
    view({ icons: ["c", "a", "b"].map(icon) });
    await waitFor(() => expect(shown()).toEqual(["c", "a", "b"]));
    expect(document.querySelector("[data-scroll-group-id]")?.textContent).toContain("网格 1");
    await waitFor(() => expect(storedGroups()).toEqual([{ id: "scroll-group-migrated-1", name: "网格 1", icon: "grid", itemIds: ["c", "a", "b"] }]));
    expect(JSON.parse(stored[SCROLL_LAYOUT_KEY]!).geometryKey).toBe("medium:medium:false:scroll");
  });

  it("puts imported icons at the end of the target group, highlights them and stays on the shown group", async () => {
    stored[SCROLL_LAYOUT_KEY] = JSON.stringify({
      version: 9,
      items: ["a", "b", "c"].map((key) => ({ type: "icon", key })),
      slots: ["a", "b", "c"],
      dockKeys: [],
      scrollGroups: [
        { id: "one", name: "One", icon: "grid", itemIds: ["a", "b"] },
        { id: "two", name: "Two", icon: "code", itemIds: ["c"] },
      ],
    });
    const v = view({ icons: ["a", "b", "c"].map(icon) });
    await waitFor(() => expect(shown()).toEqual(["a", "b"]));
    v.rerender({ icons: ["a", "b", "c", "n"].map(icon) });
    // A new outer id joins the shown group.
    await waitFor(() => expect(shown()).toEqual(["a", "b", "n"]));
    v.rerender({ icons: ["a", "b", "c", "n"].map(icon), importPlacementRequest: { token: 1, iconKeys: ["n"], targetGroupId: "two" } });
    await waitFor(() => expect(storedGroups()?.[1].itemIds).toEqual(["c", "n"]));
    expect(shown()).toEqual(["a", "b"]);
    expect(document.querySelector("[data-scroll-group-id][aria-current='page']")?.getAttribute("data-scroll-group-id")).toBe("one");
    await act(async () => document.querySelector<HTMLElement>("[data-scroll-group-id='two']")!.click());
    await waitFor(() => expect(shown()).toEqual(["c", "n"]));
    expect(document.querySelector("[data-scroll-sortable-id='n'] .launchpad-import-highlight-edge")).not.toBeNull();
    // Hiding an icon drops it from its group, and the count with it.
    v.rerender({ icons: ["a", "b", "c"].map(icon), importPlacementRequest: { token: 1, iconKeys: ["n"], targetGroupId: "two" } });
    await waitFor(() => expect(shown()).toEqual(["c"]));
    expect(document.querySelector("[data-scroll-group-id='two'] [data-scroll-group-count]")?.textContent).toBe("1 项");
  });

  it("shows a fresh packing without storing it while the store cannot be read, and loads the stored groups once it can", async () => {
    const payload = JSON.stringify({
      version: 9,
      items: ["a", "b", "c"].map((key) => ({ type: "icon", key })),
      slots: ["b", "a", "c"],
      dockKeys: [],
      scrollGroups: [
        { id: "one", name: "One", icon: "grid", itemIds: ["b", "a"] },
        { id: "two", name: "Two", icon: "code", itemIds: ["c"] },
      ],
    });
    stored[SCROLL_LAYOUT_KEY] = payload;
    ipc.module.invoke.mockClear();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let readable = false;
    ipc.handlers.set("get_layout_payload", (args) => {
      if (!readable) throw "Failed to open SQLite database app_state.db: file is not a database";
      return stored[String(args.key)] ?? null;
    });
    const v = view({ icons: ["a", "b", "c"].map(icon) });
    await waitFor(() => expect(shown()).toEqual(["a", "b", "c"]));
    // A re-fetched icon list reads again, and fails again: still said only once.
    v.rerender({ icons: ["a", "b", "c", "d"].map(icon) });
    await waitFor(() => expect(shown()).toEqual(["a", "b", "c", "d"]));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "set_layout_payload")).toEqual([]);
    expect(stored[SCROLL_LAYOUT_KEY]).toBe(payload);
    expect([...document.querySelectorAll("[role='alert']")].filter((el) => el.textContent?.includes("现有布局不会被修改。"))).toHaveLength(1);
    expect(error.mock.calls.filter(([line]) => line === "Failed to load launchpad layout:")).toHaveLength(1);

    // The next hydration reads again (a timer also would; its pauses are tested with the hook).
    readable = true;
    v.rerender({ icons: ["a", "b", "c", "d"].map(icon).reverse() });
    await waitFor(() => expect(shown()?.slice(0, 2)).toEqual(["b", "a"]));
    // The stored groups survived; the icon new since then joins them.
    await waitFor(() => expect(storedGroups()?.map((g: { id: string }) => g.id)).toEqual(["one", "two"]));
    expect(storedGroups()?.flatMap((g: { itemIds: string[] }) => g.itemIds).sort()).toEqual(["a", "b", "c", "d"]);
  });

  it("calls onAddIcon with the shown group's id; without it the tile is disabled", async () => {
    const onAddIcon = vi.fn();
    const v = view({ icons: ["a"].map(icon), onAddIcon });
    const tile = await waitFor(() => {
      const el = document.querySelector<HTMLButtonElement>("[data-scroll-add-icon]");
      expect(el).not.toBeNull();
      return el!;
    });
    await act(async () => tile.click());
    expect(onAddIcon).toHaveBeenCalledWith("scroll-group-migrated-1");
    v.rerender({ onAddIcon: undefined });
    expect(document.querySelector<HTMLButtonElement>("[data-scroll-add-icon]")!.disabled).toBe(true);
  });
});
