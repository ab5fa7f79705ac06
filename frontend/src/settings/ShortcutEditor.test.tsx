import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { ShortcutEditor } = await import("./ShortcutEditor");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

function renderEditor(saved = "Ctrl+Space") {
  const onSaved = vi.fn();
  render(
    <I18nProvider>
      <ToastProvider>
        <ShortcutEditor saved={saved} onSaved={onSaved} />
      </ToastProvider>
    </I18nProvider>,
  );
  return onSaved;
}

beforeEach(() => {
  ipc.handlers.set("update_launchpad_shortcut", (args) => args.shortcut);
});
afterEach(cleanup);

describe("shortcut editor", () => {
  it("records Ctrl+K in code form, shows it as Ctrl + K and saves it", async () => {
    const onSaved = renderEditor();
    const field = (await screen.findByLabelText("启动台快捷键")) as HTMLInputElement;
    fireEvent.click(screen.getByRole("button", { name: "录制快捷键" }));
    expect(await screen.findByText("录制中")).toBeTruthy();
    fireEvent.keyDown(field, { code: "KeyK", key: "k" });
    expect((await screen.findByRole("alert")).textContent).toContain("快捷键至少需要一个修饰键");
    fireEvent.keyDown(field, { code: "ShiftLeft", key: "Shift", shiftKey: true });
    expect(screen.getAllByRole("alert").some((el) => el.textContent?.includes("请在按住修饰键后"))).toBe(true);
    fireEvent.keyDown(field, { code: "KeyK", key: "k", ctrlKey: true });
    await waitFor(() => expect(field.value).toBe("Ctrl+KeyK"));
    expect(screen.getByText("待保存：Ctrl + K")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "保存快捷键" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith("Ctrl+KeyK"));
    expect(ipc.module.invoke).toHaveBeenCalledWith("update_launchpad_shortcut", { shortcut: "Ctrl+KeyK" });
    expect(ipc.storeFor("settings.json").data.launchpadShortcut).toBe("Ctrl+KeyK");
  });

  it("sends a typed shortcut without blanks around its plus signs, in the case typed", async () => {
    renderEditor();
    const field = await screen.findByLabelText("启动台快捷键");
    fireEvent.change(field, { target: { value: "  alt +  shift+ p " } });
    fireEvent.click(screen.getByRole("button", { name: "保存快捷键" }));
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("update_launchpad_shortcut", { shortcut: "alt+shift+p" }));
  });

  it("cannot save without a pending change", async () => {
    renderEditor();
    expect(((await screen.findByRole("button", { name: "保存快捷键" })) as HTMLButtonElement).disabled).toBe(true);
  });
});
