import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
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
