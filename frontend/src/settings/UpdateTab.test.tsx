import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { UpdateTab, formatBytes } = await import("./UpdateTab");
const { I18nProvider } = await import("../i18n");

const STATUS = {
  configured: true,
  currentVersion: "1.0.9",
  target: "windows-x86_64",
  endpoints: ["https://releases.test/latest.json"],
  message: "已检测到更新配置，可以直接检查更新。",
};
const FOUND = {
  ...STATUS,
  available: true,
  update: {
    version: "1.3.0",
    currentVersion: "1.0.9",
    target: "windows-x86_64",
    body: "修复了若干问题",
    date: "2025-01-31 8:05:09.0 +00:00:00",
  },
  message: "检测到可用更新。",
};

function renderTab() {
  render(
    <I18nProvider>
      <UpdateTab />
    </I18nProvider>,
  );
}

afterEach(() => {
  cleanup();
  ipc.handlers.clear();
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
});

describe("update tab", () => {
  it.each([
    {
      language: "zh",
      says: "此版本没有设置更新来源，不会检查更新。",
      reason: "此版本不提供在线更新，因此无法检查或安装更新。",
    },
    {
      language: "en",
      says: "This build has no update source, so it does not check for updates.",
      reason: "This build does not offer online updates, so checking for and installing updates is unavailable.",
    },
  ])("a build without a release endpoint says so in the user's words ($language)", async ({ language, says, reason }) => {
    ipc.storeFor("settings.json").data = { settingsVersion: 15, language };
    ipc.handlers.set("get_updater_configuration_status", () => ({
      ...STATUS,
      configured: false,
      endpoints: [],
      message: "此版本没有设置更新来源，不会检查更新。",
    }));
    renderTab();
    await waitFor(() => expect(screen.getByTestId("update-configured").textContent).toBe(says));
    const page = screen.getByTestId("settings-tab-update").textContent!;
    expect(page).toContain("1.0.9");
    expect(page).not.toContain("windows-x86_64");
    expect(page).not.toContain("`");
    expect(screen.getByTestId("update-unavailable").textContent).toBe(reason);
    for (const name of language === "zh" ? ["检查更新", "下载并安装"] : ["Check for updates", "Download and install"]) {
      const button = screen.getByRole("button", { name });
      expect(button.hasAttribute("disabled"), name).toBe(true);
      expect(button.getAttribute("title"), name).toBe(reason);
    }
  });

  it("checks, shows the new version with its notes and follows the download to the installer", async () => {
    ipc.handlers.set("get_updater_configuration_status", () => STATUS);
    ipc.handlers.set("check_for_app_update", () => FOUND);
    let finish: (value: null) => void = () => {};
    ipc.handlers.set("install_app_update", () => new Promise((resolve) => (finish = resolve)));
    renderTab();
    await screen.findByTestId("update-current");
    await waitFor(() => expect(screen.getByText("检查更新").closest("button")?.disabled).toBe(false));
    fireEvent.click(screen.getByText("检查更新"));
    const found = await screen.findByTestId("update-found");
    expect(found.textContent).toContain("1.3.0");
    expect(found.textContent).toContain("修复了若干问题");
    expect(found.textContent).toContain("2025-01-31 8:05:09.0 +00:00:00");

    fireEvent.click(screen.getByText("下载并安装"));
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("install_app_update"));
    const progress = (event: unknown) => act(() => ipc.deliver("pinnacove://updater-progress", event));
    progress({ event: "started", data: { content_length: 2048 } });
    progress({ event: "progress", data: { chunk_length: 1024, downloaded_length: 1024, content_length: 2048 } });
    expect(screen.getByTestId("update-progress").textContent).toContain("(50%)");
    progress({ event: "progress", data: { chunk_length: 1024, downloaded_length: 2048, content_length: 2048 } });
    expect(screen.getByTestId("update-progress").textContent).toContain("(100%)");
    progress({ event: "installing" });
    expect(screen.getByTestId("update-progress").textContent).toContain("正在启动安装程序");
    progress({ event: "beforeExit" });
    expect(screen.getByTestId("update-progress").textContent).toContain("安装程序即将接管");
    await act(async () => finish(null));
  });

  it("shows the failure of an installation", async () => {
    ipc.handlers.set("get_updater_configuration_status", () => STATUS);
    ipc.handlers.set("check_for_app_update", () => FOUND);
    ipc.handlers.set("install_app_update", () => Promise.reject("下载安装更新失败：the signature does not match the file"));
    renderTab();
    await waitFor(() => expect(screen.getByText("检查更新").closest("button")?.disabled).toBe(false));
    fireEvent.click(screen.getByText("检查更新"));
    await screen.findByTestId("update-found");
    fireEvent.click(screen.getByText("下载并安装"));
    expect((await screen.findByTestId("update-progress")).textContent).toContain(
      "下载安装更新失败：the signature does not match the file",
    );
  });

  it("writes sizes in bytes, kilobytes and megabytes", () => {
    expect([formatBytes(512), formatBytes(2048), formatBytes(5 * 1024 * 1024)]).toEqual(["512 B", "2.0 KB", "5.0 MB"]);
  });
});
