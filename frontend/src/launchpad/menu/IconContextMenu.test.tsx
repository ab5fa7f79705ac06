import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { IconContextMenu } = await import("./IconContextMenu");
const { I18nProvider } = await import("../../i18n");

const icons = Array.from({ length: 12 }, (_, i) => ({ id: `${i}`, name: `App ${i}`, path: `C:\\App ${i}.lnk` }));

afterEach(cleanup);

describe("the icon menus of a page", () => {
  it("share one read of the delete settings, and a menu reads them afresh when it opens", async () => {
    const settings = ipc.storeFor("settings.json");
    settings.data = { deleteIconSourceFile: false };
    const reads = vi.spyOn(settings, "get");
    render(
      <I18nProvider>
        {icons.map((icon) => (
          <IconContextMenu key={icon.id} icon={icon}>
            <button type="button">{icon.name}</button>
          </IconContextMenu>
        ))}
      </I18nProvider>,
    );
    await screen.findByRole("button", { name: "App 11" });
    await vi.waitFor(() => expect(reads.mock.calls.some(([key]) => key === "deleteIconSourceFile")).toBe(true));
    const settingReads = () => reads.mock.calls.filter(([key]) => key === "deleteIconSourceFile").length;
    // The settings file's migration reads each key once; the twelve menus add one read.
    await new Promise((r) => setTimeout(r, 50));
    expect(settingReads()).toBe(2);

    // Changed by the settings window after the page drew its tiles.
    settings.data = { deleteIconSourceFile: true };
    fireEvent.contextMenu(screen.getByRole("button", { name: "App 3" }));
    expect(await screen.findByRole("menuitem", { name: "删除（同时删除源文件）" })).toBeTruthy();
    expect(settingReads()).toBe(3);
  });
});

describe("a right-click on an icon", () => {
  // The page's guard and background menu around the tile, as on the launchpad.
  async function renderInPage(props: { disabled?: boolean } = {}) {
    const ContextMenu = await import("@radix-ui/react-context-menu");
    const { installContextMenuGuard } = await import("../../controls/contextMenuGuard");
    const removeGuard = installContextMenuGuard();
    render(
      <I18nProvider>
        <ContextMenu.Root modal={false}>
          <ContextMenu.Trigger asChild>
            <div data-app-context-menu-trigger="true">
              <IconContextMenu icon={icons[0]!} disabled={props.disabled}>
                <button type="button">{icons[0]!.name}</button>
              </IconContextMenu>
            </div>
          </ContextMenu.Trigger>
          <ContextMenu.Portal>
            <ContextMenu.Content data-background-menu="">
              <ContextMenu.Item>background</ContextMenu.Item>
            </ContextMenu.Content>
          </ContextMenu.Portal>
        </ContextMenu.Root>
      </I18nProvider>,
    );
    const tile = await screen.findByRole("button", { name: "App 0" });
    return { tile, removeGuard };
  }
  const iconMenu = () => document.querySelector('[data-icon-context-menu="true"]');
  const backgroundMenu = () => document.querySelector("[data-background-menu]");

  const cases: Array<{ name: string; mode: "custom" | "system"; shift: boolean; disabled?: boolean; menu: boolean; shell: boolean }> = [
    { name: "opens the icon menu in mode custom", mode: "custom", shift: false, menu: true, shell: false },
    { name: "with Shift asks for the shell menu in mode custom", mode: "custom", shift: true, menu: false, shell: true },
    { name: "asks for the shell menu in mode system", mode: "system", shift: false, menu: false, shell: true },
    { name: "with Shift opens the icon menu in mode system", mode: "system", shift: true, menu: true, shell: false },
    { name: "opens nothing while disabled", mode: "custom", shift: false, disabled: true, menu: false, shell: false },
  ];
  it.each(cases)("$name, and never the background menu", async ({ mode, shift, disabled, menu, shell }) => {
    const { iconStore } = await import("../iconStore");
    iconStore.setState({ iconContextMenuMode: mode });
    const shellMenu = vi.spyOn(iconStore, "showShellContextMenu").mockResolvedValue(undefined);
    const { tile, removeGuard } = await renderInPage({ disabled });
    try {
      // Twice: the first right-click also mounts the menu, the second finds it mounted.
      for (let round = 0; round < 2; round += 1) {
        const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2, shiftKey: shift, clientX: 40, clientY: 30 });
        act(() => void tile.dispatchEvent(event));
        // Handled either way: the web view's own menu never shows on an icon.
        expect(event.defaultPrevented).toBe(true);
        if (menu) await waitFor(() => expect(iconMenu()).not.toBeNull());
        else expect(iconMenu()).toBeNull();
        expect(backgroundMenu()).toBeNull();
        if (menu) act(() => void fireEvent.keyDown(iconMenu()!, { key: "Escape" }));
        await waitFor(() => expect(iconMenu()).toBeNull());
      }
      expect(shellMenu).toHaveBeenCalledTimes(shell ? 2 : 0);
    } finally {
      removeGuard();
      shellMenu.mockRestore();
      iconStore.setState({ iconContextMenuMode: "custom" });
    }
  });
});

describe("deleting from the icon menu", () => {
  afterEach(() => vi.unstubAllGlobals());
  it.each([
    { language: "zh", question: "确定要删除“App 5”吗？此操作无法撤销。", item: "删除" },
    { language: "en", question: 'Delete "App 5"? This action cannot be undone.', item: "Delete" },
  ])("asks in $language before deleting an icon that keeps its source", async ({ language, question, item }) => {
    ipc.storeFor("settings.json").data = { settingsVersion: 15, language, deleteIconSourceFile: false, deleteNewFileSource: false };
    const { iconStore } = await import("../iconStore");
    const deleteIcon = vi.spyOn(iconStore, "deleteIcon").mockResolvedValue(undefined);
    const confirm = vi.fn(() => false);
    vi.stubGlobal("confirm", confirm);
    render(
      <I18nProvider>
        <IconContextMenu icon={icons[5]!}>
          <button type="button">{icons[5]!.name}</button>
        </IconContextMenu>
      </I18nProvider>,
    );
    fireEvent.contextMenu(await screen.findByRole("button", { name: "App 5" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: item, exact: true } as never));
    await waitFor(() => expect(confirm).toHaveBeenCalledWith(question));
    expect(deleteIcon).not.toHaveBeenCalled();
  });
});
