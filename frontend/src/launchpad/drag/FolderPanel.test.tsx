import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { createFakeIpc } from "../../testing/fakeIpc";
import type { FolderLauncherItem, FolderSize, Slots } from "../../layout/types";

const ipc = createFakeIpc();
// happy-dom cannot run the panel's enter and exit animations; they complete at once.
MotionGlobalConfig.skipAnimations = true;
vi.mock("../../ipc", () => ipc.module);

const { FolderPanel } = await import("./FolderPanel");
const { FolderDragPreview, FolderTile } = await import("./FolderTile");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { I18nProvider } = await import("../../i18n");
const { DRAG_HOLE_KEY } = await import("../../layout/slots");

const child = (key: string) => ({ kind: "icon" as const, key, icon: { id: key, name: `App ${key}`, path: `C:\\${key}.lnk` } });
const folderOf = (n: number, size: FolderSize = "1x1"): FolderLauncherItem => ({
  kind: "folder",
  id: "F",
  name: "Tools",
  size,
  children: Array.from({ length: n }, (_, i) => child(`c${i + 1}`)),
});

interface Calls {
  onClose: Mock<(animated: boolean) => void>;
  onRename: Mock<(folderId: string, name: string) => void>;
}

function panel(folder: FolderLauncherItem | null, calls: Calls, extra: { renderOrder?: Slots | null; dragInside?: boolean; hidden?: string[] } = {}) {
  return (
    <I18nProvider>
      <button type="button" data-testid="opener">
        opener
      </button>
      <FolderPanel
        openFolder={folder}
        sharedLayoutActive={false}
        renderOrder={extra.renderOrder ?? null}
        reorderAnimationMs={300}
        hiddenItemIds={new Set(extra.hidden ?? [])}
        dragInside={extra.dragInside ?? false}
        selectionMode={false}
        selectedSet={new Set()}
        onToggleSelectIcon={() => {}}
        folderColumns={3}
        cellWidth={76}
        cellHeight={93}
        bindPanel={() => {}}
        bindGrid={() => {}}
        onClose={calls.onClose}
        onRename={calls.onRename}
        onActivateIcon={() => {}}
        onTilePointerDown={() => {}}
        onTileClickCapture={() => {}}
        onEmptyAreaClick={() => {}}
      />
    </I18nProvider>
  );
}

const calls = (): Calls => ({ onClose: vi.fn<(animated: boolean) => void>(), onRename: vi.fn<(folderId: string, name: string) => void>() });
const dialog = () =>
  waitFor(() => {
    const found = document.querySelector<HTMLElement>('[data-folder-modal="true"]');
    expect(found).not.toBeNull();
    return found!;
  });
const childKeys = () => [...document.querySelectorAll("[data-folder-child]")].map((el) => el.getAttribute("data-folder-child"));

beforeEach(() => {
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE });
});
afterEach(() => cleanup());

describe("the folder panel", () => {
  it("is a modal dialog named after the folder that takes focus and gives it back when it closes", async () => {
    const c = calls();
    const view = render(panel(null, c));
    const opener = await waitFor(() => view.getByTestId("opener"));
    opener.focus();
    view.rerender(panel(folderOf(3), c));
    const d = await dialog();
    expect(d.getAttribute("role")).toBe("dialog");
    expect(d.getAttribute("aria-modal")).toBe("true");
    expect(d.getAttribute("aria-label")).toBe("Tools");
    await waitFor(() => expect(document.activeElement).toBe(d));
    view.rerender(panel(null, c));
    await waitFor(() => expect(document.querySelector("[data-folder-modal]")).toBeNull());
    expect(document.activeElement).toBe(opener);
  });

  it("keeps Tab inside the dialog in both directions", async () => {
    render(panel(folderOf(2), calls()));
    const d = await dialog();
    const focusable = [...d.querySelectorAll<HTMLElement>("button")];
    const first = focusable[0]!;
    const last = focusable[focusable.length - 1]!;
    last.focus();
    fireEvent.keyDown(last, { key: "Tab" });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(last);
  });

  it.each([
    // typed, committed with, renamed to (null: no rename)
    ["Games", "Enter", "Games"],
    ["   ", "Enter", null],
    ["  Work  ", "blur", "Work"],
    ["Tools", "Enter", null],
    ["Other", "Escape", null],
  ])("renaming to %j with %s renames to %j", async (typed, how, expected) => {
    const c = calls();
    const view = render(panel(folderOf(2), c));
    await dialog();
    fireEvent.click(view.getByRole("button", { name: "重命名文件夹 Tools" }));
    const field = view.getByRole("textbox") as HTMLInputElement;
    expect(field.maxLength).toBe(64);
    fireEvent.change(field, { target: { value: typed } });
    if (how === "blur") fireEvent.blur(field);
    else fireEvent.keyDown(field, { key: how });
    if (expected === null) expect(c.onRename).not.toHaveBeenCalled();
    else expect(c.onRename).toHaveBeenCalledWith("F", expected);
    // Escape in the field only ends the edit: the panel stays open.
    expect(c.onClose).not.toHaveBeenCalled();
  });

  it("Escape and a press on the backdrop close it, unless a drag runs inside", async () => {
    const c = calls();
    const view = render(panel(folderOf(2), c));
    const d = await dialog();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(c.onClose).toHaveBeenCalledWith(true);
    fireEvent.pointerDown(d.parentElement!);
    expect(c.onClose).toHaveBeenCalledTimes(2);

    const dragging = calls();
    view.rerender(panel(folderOf(2), dragging, { dragInside: true }));
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.pointerDown((await dialog()).parentElement!);
    expect(dragging.onClose).not.toHaveBeenCalled();
  });

  it("draws the drag's order with its hole, and hides the icons flying elsewhere", async () => {
    render(panel(folderOf(3), calls(), { renderOrder: ["c2", DRAG_HOLE_KEY, "c3"], hidden: ["c3"] }));
    await dialog();
    expect(childKeys()).toEqual(["c2", "c3"]);
    expect(document.querySelectorAll("[data-folder-hole]")).toHaveLength(1);
    const hidden = document.querySelector<HTMLElement>('[data-folder-child="c3"]')!;
    expect(hidden.style.opacity).toBe("0");
  });

  it("an icon whose cell changed slides from its old cell", async () => {
    const c = calls();
    const view = render(panel(folderOf(4), c, { renderOrder: ["c1", "c2", "c3", "c4"] }));
    await dialog();
    // c4 moves from the second row's first cell to the first cell; c1 to c3 step one on.
    view.rerender(panel(folderOf(4), c, { renderOrder: ["c4", "c1", "c2", "c3"] }));
    const style = (key: string) => document.querySelector<HTMLElement>(`[data-folder-child="${key}"]`)!.style;
    expect(style("c4").transition).toContain("300ms");
    expect(style("c4").transform).toBe("translate(0px, 0px)");
    expect(style("c1").transition).toContain("300ms");
  });
});

describe("folder bodies by size", () => {
  const tile = (folder: FolderLauncherItem, folderPreview = false) => {
    const cols = Number(folder.size[0]);
    const rows = Number(folder.size[2]);
    return (
      <I18nProvider>
        <FolderTile
          folder={folder}
          span={{ cols, rows }}
          slotWidth={100}
          slotHeight={117}
          gridGap={8}
          titleLines="two"
          folderPreview={folderPreview}
          folderOpen={false}
          sharedLayoutActive={false}
          selectionMode={false}
          onOpenFolder={() => {}}
          onLaunchIcon={() => {}}
          onResizeFolder={() => {}}
          onDissolveFolder={() => {}}
        />
      </I18nProvider>
    );
  };

  it.each([
    // size, children, icon cells, overflow pictures
    ["2x2", 12, 8, 4],
    ["2x2", 9, 9, 0],
    ["2x2", 10, 8, 2],
    ["1x2", 5, 2, 3],
    ["2x1", 3, 3, 0],
  ] as const)("a %s folder of %i icons shows %i icon cells and %i overflow pictures", async (size, n, shownCells, overflow) => {
    const view = render(tile(folderOf(n, size)));
    await waitFor(() => expect(document.querySelector("[data-folder-tile]")).not.toBeNull());
    const launchers = view.getAllByRole("button").filter((b) => b.getAttribute("aria-label")?.startsWith("App "));
    expect(launchers).toHaveLength(shownCells);
    const more = document.querySelector("[data-folder-overflow]");
    expect(more === null ? 0 : more.querySelectorAll("img, svg").length).toBe(overflow);
    cleanup();

    // The ghost draws the same picture without a single button.
    render(
      <FolderDragPreview folder={folderOf(n, size)} span={{ cols: Number(size[0]), rows: Number(size[2]) }} slotWidth={100} slotHeight={117} gridGap={8} titleLines="two" width={208} height={242} />,
    );
    const ghost = document.querySelector(`[data-folder-drag-preview="${size}"]`)!;
    expect(ghost.querySelectorAll("button")).toHaveLength(0);
    expect(ghost.querySelectorAll("img, svg")).toHaveLength(shownCells + overflow);
  });

  it("a one-cell folder shows its first four icons, as its ghost does", async () => {
    render(tile(folderOf(6)));
    await waitFor(() => expect(document.querySelector("[data-folder-icon-visual]")).not.toBeNull());
    expect(document.querySelector("[data-folder-icon-visual]")!.children).toHaveLength(4);
    cleanup();
    render(<FolderDragPreview folder={folderOf(6)} span={{ cols: 1, rows: 1 }} slotWidth={100} slotHeight={117} gridGap={8} titleLines="two" width={72} height={72} />);
    expect(document.querySelector("[data-folder-drag-preview] [data-folder-icon-visual]")!.children).toHaveLength(4);
  });

  it("a one-cell folder a drop would go into swells its picture's surface and lights its drop receiver", async () => {
    const view = render(tile(folderOf(3), false));
    await waitFor(() => expect(document.querySelector("[data-folder-icon-visual]")).not.toBeNull());
    const visual = () => document.querySelector<HTMLElement>("[data-folder-icon-visual]")!;
    const receiver = () => document.querySelector("[data-folder-drop-receiver]")!.getAttribute("data-folder-drop-receiver");
    expect([visual().getAttribute("data-folder-icon-visual"), visual().hasAttribute("data-folder-mini-surface"), receiver()]).toEqual(["idle", false, "idle"]);
    const idleWidth = Number.parseFloat(visual().style.width);
    view.rerender(tile(folderOf(3), true));
    expect([visual().getAttribute("data-folder-icon-visual"), visual().hasAttribute("data-folder-mini-surface"), receiver()]).toEqual(["expanded", true, "active"]);
    expect(Number.parseFloat(visual().style.width)).toBe(idleWidth + 10);
  });
});
