import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { DockBar } = await import("./DockBar");
const { dockTargetWidth, dockContentWidth, dockSlotSize } = await import("./gridKit");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { I18nProvider } = await import("../../i18n");

const item = (key: string) => ({ kind: "icon" as const, key, icon: { id: key, name: key, path: `C:\\${key}.lnk` } });
const items = new Map(["a", "b", "c"].map((key) => [key, item(key)]));

function dock(slots: Array<string | null>, folderPreviewTargetId: string | null = null) {
  return (
    <I18nProvider>
    <DockBar
      folderPreviewTargetId={folderPreviewTargetId}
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
