import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, waitFor } from "@testing-library/react";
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
});
