import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { IconCropEditor } = await import("./IconCropEditor");
const { I18nProvider } = await import("../../i18n");

const SOURCE = "data:image/png;base64,AAAA";

async function openEditor() {
  const onCancel = vi.fn();
  const onApply = vi.fn();
  render(
    <I18nProvider>
      <IconCropEditor source={SOURCE} initialColor="amber" onCancel={onCancel} onApply={onApply} />
    </I18nProvider>,
  );
  await screen.findByRole("dialog", { name: "裁剪图标" });
  return { onCancel, onApply };
}

afterEach(() => {
  cleanup();
  ipc.handlers.clear();
  ipc.module.invoke.mockClear();
});

describe("crop editor", () => {
  it("asks for the sharpened picture once and keeps it for later toggles", async () => {
    ipc.handlers.set("optimize_icon_image", () => "data:image/png;base64,SHARP");
    await openEditor();
    expect(screen.getByRole("button", { name: "选择图标背景 琥珀" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "清晰优化" }));
    await screen.findByRole("button", { name: "取消清晰优化" });
    fireEvent.click(screen.getByRole("button", { name: "取消清晰优化" }));
    fireEvent.click(await screen.findByRole("button", { name: "清晰优化" }));
    await screen.findByRole("button", { name: "取消清晰优化" });
    expect(ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "optimize_icon_image")).toEqual([["optimize_icon_image", { dataUri: SOURCE }]]);
  });

  it("keeps a failed sharpening inside the editor", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { onCancel } = await openEditor();
    fireEvent.click(screen.getByRole("button", { name: "清晰优化" }));
    expect((await screen.findByRole("alert")).textContent).toBe("无法优化图片，请重试。");
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "向右旋转" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it("starts on the close button and cancels on Escape", async () => {
    const { onCancel } = await openEditor();
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭" })));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
