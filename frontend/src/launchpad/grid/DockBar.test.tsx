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

function dock(slots: Array<string | null>) {
  return (
    <I18nProvider>
    <DockBar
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
