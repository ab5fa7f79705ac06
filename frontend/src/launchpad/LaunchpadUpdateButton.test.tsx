import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { LaunchpadUpdateButton } = await import("./LaunchpadUpdateButton");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

function renderButton() {
  render(
    <I18nProvider>
      <ToastProvider>
        <LaunchpadUpdateButton />
      </ToastProvider>
    </I18nProvider>,
  );
}

afterEach(() => {
  cleanup();
  ipc.handlers.clear();
  ipc.module.invoke.mockClear();
});

describe("launchpad update button", () => {
  it("stays hidden until the back end announces an update, then opens the update tab", async () => {
    ipc.handlers.set("check_persisted_update", () => false);
    ipc.handlers.set("plugin:window|get_all_windows", () => ["main"]);
    ipc.handlers.set("create_settings_window", () => null);
    ipc.handlers.set("activate_settings_window", () => null);
    renderButton();
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("check_persisted_update"));
    expect(screen.queryByTestId("launchpad-update-button")).toBeNull();

    ipc.deliver("pinnacove://update-available", { body: null, version: "1.3.0" });
    const button = await screen.findByTestId("launchpad-update-button");
    expect(button.textContent).toContain("1.3.0");
    fireEvent.click(button);
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("activate_settings_window"));
    expect(ipc.module.invoke).toHaveBeenCalledWith("create_settings_window", { returnToMain: true, tab: "update" });
  });

  it("replaces a settings window that is already open, so that it opens on the update tab", async () => {
    const open = new Set(["main", "settings"]);
    const calls: string[] = [];
    ipc.handlers.set("check_persisted_update", () => true);
    ipc.handlers.set("plugin:window|get_all_windows", () => [...open]);
    ipc.handlers.set("plugin:window|destroy", (args) => {
      calls.push(`destroy ${String(args.label)}`);
      // The window goes away a moment after the destroy answers.
      setTimeout(() => open.delete(String(args.label)), 30);
      return null;
    });
    ipc.handlers.set("create_settings_window", (args) => {
      calls.push(`create ${String(args.tab)} with settings ${open.has("settings") ? "still open" : "gone"}`);
      open.add("settings");
      return null;
    });
    ipc.handlers.set("activate_settings_window", () => {
      calls.push("activate");
      return null;
    });
    renderButton();
    fireEvent.click(await screen.findByTestId("launchpad-update-button"));
    await waitFor(() => expect(calls).toEqual(["destroy settings", "create update with settings gone", "activate"]));
  });

  it("says so in a toast when the settings window cannot be opened", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    ipc.handlers.set("check_persisted_update", () => true);
    ipc.handlers.set("plugin:window|get_all_windows", () => ["main"]);
    ipc.handlers.set("create_settings_window", () => Promise.reject("Failed to create window settings"));
    renderButton();
    fireEvent.click(await screen.findByTestId("launchpad-update-button"));
    expect((await screen.findByRole("alert")).textContent).toContain("无法打开设置窗口，请重试。");
  });

  it("shows at once when a remembered update is waiting", async () => {
    ipc.handlers.set("check_persisted_update", () => true);
    renderButton();
    expect(await screen.findByTestId("launchpad-update-button")).toBeTruthy();
  });

  it("stays hidden when the question fails", async () => {
    renderButton();
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("check_persisted_update"));
    expect(screen.queryByTestId("launchpad-update-button")).toBeNull();
  });
});
