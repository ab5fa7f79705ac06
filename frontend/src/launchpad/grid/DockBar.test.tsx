import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";
import type { LauncherItem } from "../../layout/types";
import { installReducedMotionQuery } from "../../testing/reducedMotionQuery";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const motion = installReducedMotionQuery();

const { DockBar } = await import("./DockBar");
const { dockTargetWidth, dockContentWidth, dockSlotSize } = await import("./gridKit");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { I18nProvider } = await import("../../i18n");
const { computeFolderSurfaceMetrics } = await import("../drag/folderGeometry");

const item = (key: string) => ({ kind: "icon" as const, key, icon: { id: key, name: key, path: `C:\\${key}.lnk` } });
const folder = {
  kind: "folder" as const,
  id: "F",
  name: "Tools",
  size: "1x1" as const,
  children: ["f1", "f2", "f3", "f4", "f5"].map(item),
};
const items = new Map<string, LauncherItem>([...["a", "b", "c"].map((key) => [key, item(key)] as const), ["folder:F", folder]]);

interface FolderState {
  openFolderId?: string | null;
  activeFolderSharedLayoutId?: string | null;
  /** The folder a drop has just made. */
  createdFolderKey?: string | null;
}

function dock(slots: Array<string | null>, folderPreviewTargetId: string | null = null, folders: FolderState = {}) {
  return (
    <I18nProvider>
    <DockBar
      folderPreviewTargetId={folderPreviewTargetId}
      folderCreateTransitionTargetId={folders.createdFolderKey ?? null}
      openFolderId={folders.openFolderId ?? null}
      activeFolderSharedLayoutId={folders.activeFolderSharedLayoutId ?? null}
      displaySlots={slots}
      itemById={items}
      iconImageSize={48}
      iconTileWidth={76}
      iconTileHeight={93}
      selectionMode={false}
      selectedSet={new Set()}
      onToggleSelectIcon={() => {}}
      onLaunchIcon={() => {}}
      onRemoveItem={() => {}}
    />
    </I18nProvider>
  );
}

beforeEach(() => {
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE });
});
afterEach(() => {
  cleanup();
  motion.reduce = false;
  vi.useRealTimers();
});

describe("the dock's width", () => {
  it("is left to layout at first, runs to the new content's width when items change, and is released after 260 ms", async () => {
    const view = render(dock(["a"]));
    // The language provider shows its children once the language is read.
    const bar = await waitFor(() => {
      const found = document.querySelector<HTMLElement>("[data-dock]");
      expect(found).not.toBeNull();
      return found!;
    });
    expect(bar.style.width).toBe("");
    vi.useFakeTimers();

    view.rerender(dock(["a", "b", "c"]));
    const slot = dockSlotSize(48);
    expect(bar.style.width).toBe(`${dockTargetWidth(dockContentWidth(3, slot), slot, window.innerWidth)}px`);
    expect(bar.style.transition).toContain("220ms");
    act(() => vi.advanceTimersByTime(259));
    expect(bar.style.width).not.toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(bar.style.width).toBe("");
    expect(bar.style.transition).toBe("");

    // A re-render with the same content animates nothing.
    view.rerender(dock(["a", "b", "c"]));
    expect(bar.style.width).toBe("");
  });
});

describe("a drag over a dock icon", () => {
  it("fades the target's picture and grows the folder-preview surface around it, and takes it back after", async () => {
    const view = render(dock(["a", "b"]));
    await waitFor(() => expect(document.querySelector("[data-dock]")).not.toBeNull());
    const picture = (key: string) => document.querySelector<HTMLElement>(`[data-dock-key="${key}"] .icon-image`)!.parentElement!;
    const surface = () => document.querySelector<HTMLElement>("[data-folder-preview-surface]");
    expect(surface()).toBeNull();
    view.rerender(dock(["a", "b"], "b"));
    await waitFor(() => expect(surface()?.getAttribute("data-folder-preview-surface")).toBe("active"));
    await waitFor(() => expect(surface()!.style.opacity).toBe("1"));
    expect(surface()!.closest("[data-dock-slot]")!.querySelector("[data-dock-key]")!.getAttribute("data-dock-key")).toBe("b");
    expect(picture("b").style.opacity).toBe("0");
    expect(picture("a").style.opacity).toBe("1");
    view.rerender(dock(["a", "b"]));
    expect(picture("b").style.opacity).toBe("1");
    await waitFor(() => expect(surface()).toBeNull());
  });
});

describe("a folder in the dock", () => {
  const shown = () =>
    waitFor(() => {
      const found = document.querySelector<HTMLElement>('[data-dock-key="folder:F"]');
      expect(found).not.toBeNull();
      return found!;
    });
  const receiver = () => document.querySelector<HTMLElement>('[data-dock-key="folder:F"] [data-folder-drop-receiver]')!;
  const surface = () => document.querySelector<HTMLElement>('[data-dock-key="folder:F"] .launchpad-dock-folder-surface')!;
  const visual = () => document.querySelector<HTMLElement>('[data-dock-key="folder:F"] [data-folder-icon-visual]')!;

  it("is the grid's one-cell folder surface holding the small picture of its first four icons", async () => {
    render(dock(["a", "folder:F"]));
    const button = await shown();
    const m = computeFolderSurfaceMetrics(76, 93, "two");
    expect([button.style.width, button.style.height]).toEqual([`${m.surfaceSize}px`, `${m.surfaceSize}px`]);
    const hitbox = button.querySelector<HTMLElement>("[data-folder-icon-hitbox]")!;
    expect(hitbox.style.width).toBe(`${m.previewSize}px`);
    expect(button.querySelectorAll("[data-folder-mini-cell]")).toHaveLength(4);
    expect(receiver().getAttribute("data-folder-drop-receiver")).toBe("idle");
    expect(surface().getAttribute("data-ringed")).toBe("false");
    expect(visual().getAttribute("data-folder-icon-visual")).toBe("idle");
  });

  it.each([
    { state: "a drop would go into it", target: "folder:F", open: null, receiving: true },
    { state: "it is open", target: null, open: "F", receiving: false },
    { state: "a drop would go to another dock item", target: "a", open: null, receiving: false },
    { state: "a drop has just made it", target: null, open: null, created: "folder:F", receiving: true },
  ])("while $state, the drop receiver, the ring and the picture follow", async ({ target, open, created, receiving }) => {
    render(dock(["a", "folder:F"], target, { openFolderId: open, createdFolderKey: created ?? null }));
    await shown();
    expect(receiver().getAttribute("data-folder-drop-receiver")).toBe(receiving ? "active" : "idle");
    expect(surface().getAttribute("data-ringed")).toBe(receiving || open !== null ? "true" : "false");
    expect(visual().getAttribute("data-folder-icon-visual")).toBe(receiving ? "expanded" : "idle");
    expect(visual().hasAttribute("data-folder-mini-surface")).toBe(receiving);
  });

  it("shares its surface's layout with the panel while the open and close morph runs, and not under reduced motion", async () => {
    const view = render(dock(["folder:F"]));
    await shown();
    expect(surface().getAttribute("data-folder-shell")).toBeNull();
    view.rerender(dock(["folder:F"], null, { openFolderId: "F", activeFolderSharedLayoutId: "F" }));
    expect(surface().getAttribute("data-folder-shell")).toBe("folder-shell-F");
    view.rerender(dock(["folder:F"], null, { openFolderId: "F", activeFolderSharedLayoutId: "other" }));
    expect(surface().getAttribute("data-folder-shell")).toBeNull();
    motion.reduce = true;
    view.rerender(dock(["folder:F"], null, { openFolderId: null, activeFolderSharedLayoutId: "F" }));
    expect(surface().getAttribute("data-folder-shell")).toBeNull();
  });
});
