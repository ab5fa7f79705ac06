import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
const openDialog = vi.fn();
vi.mock("../../ipc", () => ({ ...ipc.module, openDialog }));

const { AddIconDialog, PREVIEW_DELAY_MS } = await import("./AddIconDialog");
const { I18nProvider } = await import("../../i18n");
const { ToastProvider } = await import("../../toast/ToastProvider");
import type { AddIconDialogProps } from "./AddIconDialog";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const calls = (cmd: string) => ipc.module.invoke.mock.calls.filter(([c]) => c === cmd).map(([, args]) => args as Record<string, unknown>);
const toast = (key: string) => document.querySelector(`[data-toast-key="${key}"]`);

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function open(props: Partial<AddIconDialogProps> = {}) {
  const onOpenChange = vi.fn();
  const onCreated = vi.fn();
  render(
    <I18nProvider>
      <ToastProvider>
        <AddIconDialog open onOpenChange={onOpenChange} onCreated={onCreated} {...props} />
      </ToastProvider>
    </I18nProvider>,
  );
  await screen.findByRole("dialog");
  return { onOpenChange, onCreated };
}

const target = () => screen.getByPlaceholderText("输入程序、快捷方式、文件或文件夹路径") as HTMLInputElement;
const submit = () => screen.getByTestId("add-icon-submit") as HTMLButtonElement;

beforeEach(() => {
  ipc.handlers.clear();
  ipc.storeFor("settings.json").data = { settingsVersion: 15 };
  ipc.module.invoke.mockClear();
  openDialog.mockReset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the new entry", () => {
  it("starts as a blue D with the target field focused and saving disabled", async () => {
    await open();
    await waitFor(() => expect(document.activeElement).toBe(target()));
    expect(screen.getByRole("radio", { name: "海蓝" }).getAttribute("aria-checked")).toBe("true");
    expect((screen.getByPlaceholderText("输入最多六个字符") as HTMLInputElement).value).toBe("D");
    expect(submit().disabled).toBe(true);
    expect(document.body.style.overflow).toBe("hidden");
  });

  it("asks one preview 280 ms after the last change, and drops an older answer", async () => {
    const first = deferred<string>();
    ipc.handlers.set("get_drag_preview_icon", ({ path }) => (path === "C:\\a.exe" ? first.promise : `data:preview,${String(path)}`));
    await open();
    vi.useFakeTimers();
    fireEvent.change(target(), { target: { value: "C:\\a" } });
    act(() => vi.advanceTimersByTime(PREVIEW_DELAY_MS - 10));
    fireEvent.change(target(), { target: { value: "C:\\a.exe" } });
    act(() => vi.advanceTimersByTime(PREVIEW_DELAY_MS - 1));
    expect(calls("get_drag_preview_icon")).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(calls("get_drag_preview_icon")).toEqual([{ path: "C:\\a.exe", iconSize: 256 }]);
    expect(screen.getByText("正在读取目标并提取图标...")).toBeTruthy();

    fireEvent.change(target(), { target: { value: "C:\\b.exe" } });
    await act(async () => vi.advanceTimersByTime(PREVIEW_DELAY_MS));
    await act(async () => first.resolve("data:preview,stale"));
    const tile = screen.getByRole("button", { name: "编辑 自动提取" });
    expect(tile.querySelector("img")?.getAttribute("src")).toBe("data:preview,C:\\b.exe");
    expect(screen.getByText("已识别目标并生成图标预览。")).toBeTruthy();
  });

  it("creates the entry, reports it and closes", async () => {
    ipc.handlers.set("get_drag_preview_icon", () => PNG);
    ipc.handlers.set("create_icon_entry", () => ({ imported_count: 1, duplicate_count: 0, invalid_count: 0 }));
    const { onOpenChange, onCreated } = await open();
    fireEvent.change(target(), { target: { value: "  C:\\Tools\\tool.setup.exe " } });
    fireEvent.click(screen.getByRole("radio", { name: "无色" }));
    await waitFor(() => expect(screen.getByText("已识别目标并生成图标预览。")).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: "编辑 自动提取" }));
    fireEvent.click(within(screen.getByTestId("icon-crop-editor")).getByRole("button", { name: "取消" }));
    expect(screen.queryByTestId("icon-crop-editor")).toBeNull();
    fireEvent.keyDown(target(), { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(calls("create_icon_entry")).toEqual([
      {
        input: {
          entryKind: "app",
          displayName: "tool.setup",
          targetPath: "C:\\Tools\\tool.setup.exe",
          launchArguments: "",
          workingDirectory: "",
          customIconPath: "",
          websiteIconBase64: "",
          generatedIconBase64: "",
          iconSource: "target",
          iconColor: "none",
          iconText: "",
        },
      },
    ]);
    expect(onCreated).toHaveBeenCalledWith({ displayName: "tool.setup", targetPath: "C:\\Tools\\tool.setup.exe" });
    expect(toast("add-icon-dialog-submit")?.textContent).toContain("“tool.setup”已添加到图标库。");
  });

  it("stays open with the information toast when the library already has the target", async () => {
    ipc.handlers.set("get_drag_preview_icon", () => PNG);
    ipc.handlers.set("create_icon_entry", () => ({ imported_count: 0, duplicate_count: 1, invalid_count: 0 }));
    const { onOpenChange, onCreated } = await open({ initialDraft: { targetPath: "C:\\a.exe", iconSource: "target" } });
    await waitFor(() => expect(submit().disabled).toBe(false));
    fireEvent.click(submit());
    await waitFor(() => expect(toast("add-icon-dialog-submit")?.textContent).toContain("图标库中已经存在相同目标。"));
    expect(toast("add-icon-dialog-submit")?.getAttribute("data-toast-tone")).toBe("info");
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(onCreated).not.toHaveBeenCalled();
  });

  it("keeps every field and stays open after a failed save, and closes nothing while saving", async () => {
    ipc.handlers.set("get_drag_preview_icon", () => PNG);
    const answer = deferred<unknown>();
    ipc.handlers.set("create_icon_entry", () => answer.promise);
    const { onOpenChange } = await open({ initialDraft: { targetPath: "C:\\a.exe", iconSource: "target", displayName: "App" } });
    await waitFor(() => expect(submit().disabled).toBe(false));
    fireEvent.click(submit());
    await waitFor(() => expect(submit().textContent).toContain("正在添加..."));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    fireEvent.pointerDown(document.querySelector("[data-add-icon-dialog-backdrop]")!);
    expect(onOpenChange).not.toHaveBeenCalled();
    await act(async () => answer.reject("Target does not exist"));
    expect(toast("add-icon-dialog-submit")?.textContent).toContain("图标导入失败：Target does not exist");
    expect(toast("add-icon-dialog-submit")?.textContent).toContain("添加图标");
    expect((screen.getByLabelText("显示名称") as HTMLInputElement).value).toBe("App");
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("closes the target menu before the dialog on Escape", async () => {
    const { onOpenChange } = await open();
    fireEvent.click(screen.getByRole("button", { name: /选择目标/ }));
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.keyDown(target(), { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.keyDown(target(), { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("keeps Tab inside the dialog", async () => {
    await open();
    await waitFor(() => expect(document.activeElement).toBe(target()));
    const dialog = screen.getByRole("dialog");
    const closeButton = screen.getByRole("button", { name: "关闭" });
    closeButton.focus();
    fireEvent.keyDown(closeButton, { key: "Tab", shiftKey: true });
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(document.activeElement).not.toBe(closeButton);
  });

  it("picks a custom icon with the icon file filter and shows a failure as a toast", async () => {
    openDialog.mockResolvedValueOnce("C:\\icons\\app.ico").mockRejectedValueOnce("dialog unavailable");
    ipc.handlers.set("get_custom_icon_source", () => PNG);
    await open();
    fireEvent.click(screen.getByRole("button", { name: "添加自定义图标" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "编辑 自定义图标" })).toBeTruthy());
    expect(openDialog).toHaveBeenCalledWith({
      title: "选择自定义图标",
      multiple: false,
      filters: [{ name: "图标文件", extensions: ["ico", "png", "jpg", "jpeg", "bmp", "webp", "exe", "dll"] }],
    });
    await waitFor(() => expect(calls("get_custom_icon_source")).toEqual([{ path: "C:\\icons\\app.ico" }]));
    fireEvent.click(screen.getByRole("button", { name: "展开选项" }));
    fireEvent.click(screen.getByRole("button", { name: "选择目录" }));
    await waitFor(() => expect(toast("add-icon-dialog-working-directory")?.textContent).toContain("选择工作目录失败：dialog unavailable"));
  });
});

describe("websites", () => {
  it("saves an address typed without a scheme with https in front", async () => {
    ipc.handlers.set("extract_website_icon", () => {
      throw "Command extract_website_icon not found";
    });
    ipc.handlers.set("create_icon_entry", () => ({ imported_count: 1, duplicate_count: 0, invalid_count: 0 }));
    await open();
    fireEvent.click(screen.getByRole("tab", { name: "网页" }));
    const address = screen.getByLabelText("网页地址") as HTMLInputElement;
    await waitFor(() => expect(document.activeElement).toBe(address));
    fireEvent.change(address, { target: { value: "ftp://example.com" } });
    expect(screen.getByText("请输入有效的 HTTP 或 HTTPS 网页地址。")).toBeTruthy();
    fireEvent.change(address, { target: { value: "example.com/docs" } });
    fireEvent.click(screen.getByRole("button", { name: "提取图标" }));
    await waitFor(() => expect(screen.getByText("网页图标提取失败：Command extract_website_icon not found")).toBeTruthy());
    expect(address.value).toBe("https://example.com/docs");
    fireEvent.click(submit());
    await waitFor(() => expect(calls("create_icon_entry")).toHaveLength(1));
    expect(calls("create_icon_entry")[0]!.input).toMatchObject({
      entryKind: "website",
      displayName: "example.com",
      targetPath: "https://example.com/docs",
      iconSource: "target",
      iconColor: "none",
    });
  });

  it("takes the newest extraction's candidates, icons before the best icon, and its title", async () => {
    const first = deferred<unknown>();
    const answers = [first.promise, { url: "https://b.example/", title: " B Site ", icon_base64: "data:b0", icons: ["data:b1", "", "data:b0", "data:b2"] }];
    ipc.handlers.set("extract_website_icon", () => answers.shift());
    await open({ initialDraft: { entryKind: "website", targetPath: "a.example" } });
    fireEvent.click(screen.getByRole("button", { name: "提取图标" }));
    await waitFor(() => expect(screen.getByText("正在读取网页并提取站点图标...")).toBeTruthy());
    // A new address abandons the running extraction.
    fireEvent.change(screen.getByLabelText("网页地址"), { target: { value: "b.example" } });
    fireEvent.click(screen.getByRole("button", { name: "提取图标" }));
    await waitFor(() => expect(screen.getByText("已提取 3 个网页图标。")).toBeTruthy());
    await act(async () => first.resolve({ url: "https://a.example/", title: "A", icon_base64: "data:a", icons: [] }));
    expect(screen.getAllByRole("button", { name: /^编辑 网页图标/ }).map((b) => b.querySelector("img")?.getAttribute("src"))).toEqual(["data:b1", "data:b0", "data:b2"]);
    expect((screen.getByLabelText("显示名称") as HTMLInputElement).value).toBe("B Site");
    expect((screen.getByLabelText("网页地址") as HTMLInputElement).value).toBe("https://b.example/");
  });
});

describe("edit mode", () => {
  it("hands an unchanged edit back with its generated icon and closes when that completes", async () => {
    const onSubmitDraft = vi.fn(async () => {});
    const { onOpenChange } = await open({
      onSubmitDraft,
      initialDraft: { entryKind: "app", displayName: "Code", targetPath: "C:\\code.exe", iconSource: "target", iconColor: "ocean", generatedIconBase64: PNG },
    });
    expect(screen.getByRole("heading", { name: "编辑图标信息" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "保存修改" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(onSubmitDraft).toHaveBeenCalledWith(expect.objectContaining({ generatedIconBase64: PNG, iconColor: "ocean", displayName: "Code" }));
    expect(calls("get_drag_preview_icon")).toEqual([]);
    expect(calls("create_icon_entry")).toEqual([]);
  });

  it("shows a failed save under the edit title and stays open", async () => {
    const onSubmitDraft = vi.fn(async () => {
      throw "Icon entry no longer exists";
    });
    const { onOpenChange } = await open({ onSubmitDraft, initialDraft: { entryKind: "app", displayName: "Code", targetPath: "C:\\code.exe", iconSource: "target", iconColor: "none" } });
    ipc.handlers.set("get_drag_preview_icon", () => "");
    fireEvent.click(screen.getByRole("button", { name: "保存修改" }));
    await waitFor(() => expect(toast("add-icon-dialog-submit")?.textContent).toContain("保存图标失败：Icon entry no longer exists"));
    expect(toast("add-icon-dialog-submit")?.textContent).toContain("编辑图标信息");
    expect(onOpenChange).not.toHaveBeenCalled();
  });
});
