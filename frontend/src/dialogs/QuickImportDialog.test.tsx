import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";
import type { ImportCandidate } from "./quickImport";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { QuickImportDialog } = await import("./QuickImportDialog");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

function candidate(name: string, extra: Partial<ImportCandidate> = {}): ImportCandidate {
  return {
    sourcePath: `C:\\Start\\${name}.lnk`,
    displayName: name,
    targetPath: `C:\\Apps\\${name}.exe`,
    itemType: "shortcut",
    sourceLabel: "开始菜单",
    status: "new",
    systemTool: false,
    ...extra,
  };
}

function renderDialog(onImported = vi.fn(), onOpenChange = vi.fn()) {
  render(
    <I18nProvider>
      <ToastProvider>
        <QuickImportDialog open onOpenChange={onOpenChange} onImported={onImported} />
      </ToastProvider>
    </I18nProvider>,
  );
  return { onImported, onOpenChange };
}

afterEach(() => {
  cleanup();
  ipc.handlers.clear();
});

describe("QuickImportDialog", () => {
  it("checks new applications only, hides system tools and imports the checked ones", async () => {
    ipc.handlers.set("scan_installed_apps", () => [
      candidate("Editor", { mergedSources: { 桌面: 1 } }),
      candidate("Viewer", { status: "possible_duplicate" }),
      candidate("Player", { status: "exact_duplicate" }),
      candidate("Site", { sourceLabel: "桌面", sourcePath: "C:\\Desk\\Site.url", targetPath: "https://example.com/" }),
      candidate("Console", { systemTool: true }),
    ]);
    const entries: unknown[] = [];
    ipc.handlers.set("import_app_entries", (args) => {
      entries.push(...(args.entries as unknown[]));
      return { imported_count: 2, duplicate_count: 0, invalid_count: 0 };
    });
    const { onImported, onOpenChange } = renderDialog();

    expect((await screen.findByTestId("quick-import-summary")).textContent).toBe("共发现 4 个应用，已选择 2 个。");
    expect(screen.getByText("已隐藏 1 个系统工具。")).toBeTruthy();
    expect(screen.queryByText("Console")).toBeNull();
    expect((screen.getByRole("checkbox", { name: "Editor" }) as HTMLInputElement).checked).toBe(true);
    expect((screen.getByRole("checkbox", { name: "Viewer" }) as HTMLInputElement).checked).toBe(false);
    expect((screen.getByRole("checkbox", { name: "Player" }) as HTMLInputElement).checked).toBe(false);
    expect(screen.getByText("另有 1 个与桌面重复")).toBeTruthy();

    fireEvent.click(screen.getByRole("checkbox", { name: "显示系统工具" }));
    expect(screen.getByText("Console")).toBeTruthy();
    expect((screen.getByRole("checkbox", { name: "Console" }) as HTMLInputElement).checked).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "快捷导入" }));
    await waitFor(() => expect(onImported).toHaveBeenCalledTimes(1));
    expect(entries).toEqual([
      { displayName: "Editor", targetPath: "C:\\Start\\Editor.lnk", origin: "import" },
      { displayName: "Site", targetPath: "C:\\Desk\\Site.url", origin: "import" },
    ]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("selects a whole source at once", async () => {
    ipc.handlers.set("scan_installed_apps", () => [candidate("A", { status: "exact_duplicate" }), candidate("B", { status: "possible_duplicate" })]);
    renderDialog();
    const all = await screen.findByRole("checkbox", { name: "全选 开始菜单" });
    fireEvent.click(all);
    expect((screen.getByRole("checkbox", { name: "A" }) as HTMLInputElement).checked).toBe(true);
    expect((screen.getByRole("checkbox", { name: "B" }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(all);
    expect((screen.getByRole("checkbox", { name: "A" }) as HTMLInputElement).checked).toBe(false);
  });

  it("offers a new scan after a failure and says when nothing was found", async () => {
    let calls = 0;
    ipc.handlers.set("scan_installed_apps", () => {
      calls++;
      if (calls === 1) throw "Failed to scan installed apps: task panicked";
      return [];
    });
    renderDialog();
    expect(await screen.findByText("扫描失败，请重试。")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "重新扫描" }));
    expect(await screen.findByText("未发现可导入的应用")).toBeTruthy();
    expect((screen.getByRole("button", { name: "快捷导入" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("keeps the dialog open with a message when the import fails", async () => {
    ipc.handlers.set("scan_installed_apps", () => [candidate("Editor")]);
    ipc.handlers.set("import_app_entries", () => {
      throw "Failed to import app entries: gone";
    });
    const { onImported, onOpenChange } = renderDialog();
    // The import button is there (disabled) while the scan runs: wait for its answer.
    await screen.findByRole("checkbox", { name: "Editor" });
    fireEvent.click(screen.getByRole("button", { name: "快捷导入" }));
    expect(await screen.findByText("导入失败，请检查应用是否仍可访问后重试。")).toBeTruthy();
    expect(onImported).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
  });
});
