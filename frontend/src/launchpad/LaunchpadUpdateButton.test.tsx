import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { LaunchpadUpdateButton } = await import("./LaunchpadUpdateButton");
const { I18nProvider } = await import("../i18n");

function renderButton() {
  render(
    <I18nProvider>
      <LaunchpadUpdateButton />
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
