import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";
import type { BestMatchConfig, LauncherCatalog, SearchSettings, SearchSettingsClient } from "../search/searchSettings";

const ipc = createFakeIpc();
const openDialog = vi.fn(async (): Promise<string | null> => null);
vi.mock("../ipc", () => ({ ...ipc.module, openDialog }));

const { SearchTab } = await import("./SearchTab");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");
const { defaultSearchSettings, folderKey, normalizeSearchSetting } = await import("../search/searchSettings");

interface PendingScan {
  config: BestMatchConfig;
  resolve: (catalog: LauncherCatalog) => void;
}

function fakeClient(initial: Partial<SearchSettings> = {}) {
  const stored: SearchSettings = { ...defaultSearchSettings(), ...initial };
  const scans: PendingScan[] = [];
  const saves: Array<[string, unknown]> = [];
  let failSaves = 0;
  const client = {
    load: vi.fn(async () => structuredClone(stored)),
    save: vi.fn(async (field: keyof SearchSettings, value: unknown) => {
      saves.push([field, value]);
      if (failSaves > 0) {
        failSaves--;
        throw new Error("Failed to write layout payload to SQLite: busy");
      }
      const normalised = normalizeSearchSetting(field, value);
      (stored as unknown as Record<string, unknown>)[field] = normalised;
      return normalised;
    }),
    defaultFolders: vi.fn(async () => [{ path: "C:\\Start Menu\\Programs", maxDepth: 4 }]),
    scanCatalog: vi.fn(
      (config: BestMatchConfig) => new Promise<LauncherCatalog>((resolve) => scans.push({ config, resolve })),
    ),
    iconCount: vi.fn(async () => 42),
    runtimeStatus: vi.fn(async () => ({ state: "installed_ready", provider: "everything", message: null })),
  };
  return { client: client as unknown as SearchSettingsClient, raw: client, stored, scans, saves, failNextSaves: (n: number) => (failSaves = n) };
}

function catalogFor(config: BestMatchConfig, states: Record<string, Partial<LauncherCatalog["roots"][number]>>): LauncherCatalog {
  return {
    roots: config.folders.map((folder) => ({
      key: folderKey(folder.path),
      path: folder.path,
      maxDepth: folder.maxDepth,
      enabled: folder.enabled,
      exists: true,
      duplicate: false,
      entryCount: 0,
      ...states[folder.path],
    })),
    entries: [{}, {}, {}],
    truncated: false,
  };
}

function renderTab(client: SearchSettingsClient, onManageIcons = () => {}) {
  return render(
    <I18nProvider>
      <ToastProvider>
        <SearchTab client={client} onManageIcons={onManageIcons} />
      </ToastProvider>
    </I18nProvider>,
  );
}

/** Types a number into a field one keystroke at a time, as the user does. */
function typeDigits(field: HTMLElement, text: string) {
  fireEvent.change(field, { target: { value: "" } });
  for (let end = 1; end <= text.length; end++) fireEvent.change(field, { target: { value: text.slice(0, end) } });
}

// The machine running the suite may be busy; the first render takes longest.
const WAIT = { timeout: 5000 };

const folders = (paths: string[]): BestMatchConfig => ({
  ...defaultSearchSettings().bestMatchFolders,
  folders: paths.map((path) => ({ path, maxDepth: 2, enabled: true })),
});

beforeEach(() => {
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  ipc.storeFor("search-shortcut-usage.json").data = {};
  openDialog.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("search settings tab", () => {
  it("shows the loading line, then saves a clamped number and confirms for 1.8 s", async () => {
    const fake = fakeClient();
    let finishLoad = () => {};
    fake.raw.load.mockImplementationOnce(
      () => new Promise<SearchSettings>((resolve) => (finishLoad = () => resolve(structuredClone(fake.stored)))),
    );
    renderTab(fake.client);
    await screen.findByText("正在加载搜索设置...", {}, WAIT);
    expect(screen.queryByRole("switch")).toBeNull();
    finishLoad();
    const field = await screen.findByLabelText("防抖时间", { selector: "input" }, WAIT);
    typeDigits(field, "700");
    expect((field as HTMLInputElement).value).toBe("700");
    fireEvent.blur(field);
    await waitFor(() => expect(fake.stored.debounceMs).toBe(500), WAIT);
    const toast = await screen.findByText("搜索设置已保存。", {}, WAIT);
    expect(toast.closest("[data-toast-key]")?.getAttribute("data-toast-key")).toBe("search-settings");
    expect((field as HTMLInputElement).value).toBe("500");
  });

  it.each([
    { label: "防抖时间", typed: "120", stored: 120 },
    { label: "防抖时间", typed: "300", stored: 300 },
    { label: "每页最大结果数", typed: "100", stored: 100 },
  ])("keeps $typed typed digit by digit into $label", async ({ label, typed, stored }) => {
    const fake = fakeClient({ debounceMs: 200, maxResultsPerPage: 50 });
    renderTab(fake.client);
    const field = (await screen.findByLabelText(label, { selector: "input" }, WAIT)) as HTMLInputElement;
    field.focus();
    typeDigits(field, typed);
    expect(field.value).toBe(typed);
    fireEvent.blur(field);
    const key = label === "防抖时间" ? "debounceMs" : "maxResultsPerPage";
    await waitFor(() => expect(fake.stored[key]).toBe(stored), WAIT);
    expect(field.value).toBe(typed);
    // No keystroke saved a bound on the way.
    expect(fake.saves.filter(([f]) => f === key).map(([, v]) => v)).not.toContain(label === "防抖时间" ? 500 : 200);
  });

  it("an emptied number field saves nothing and shows the stored value again on leaving", async () => {
    const fake = fakeClient({ debounceMs: 200 });
    renderTab(fake.client);
    const field = (await screen.findByLabelText("防抖时间", { selector: "input" }, WAIT)) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "" } });
    expect(field.value).toBe("");
    fireEvent.blur(field);
    expect(field.value).toBe("200");
    expect(fake.saves).toEqual([]);
  });

  it("keeps the old value after a failed save and retries the same save from the toast", async () => {
    const fake = fakeClient();
    renderTab(fake.client);
    const live = await screen.findByRole("switch", { name: "实时搜索" }, WAIT);
    fake.failNextSaves(1);
    fireEvent.click(live);
    await screen.findByText("保存搜索设置失败，请重试。");
    expect(live.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "重试" }));
    await waitFor(() => expect(live.getAttribute("aria-checked")).toBe("false"));
    expect(fake.saves.filter(([field]) => field === "liveOnType").map(([, v]) => v)).toEqual([false, false]);
  });

  it("reset to defaults saves every setting but the best-match folders", async () => {
    const fake = fakeClient({ debounceMs: 300, matchCase: true, bestMatchFolders: folders(["C:\\Keep"]) });
    renderTab(fake.client);
    fireEvent.click(await screen.findByRole("button", { name: "恢复默认" }, WAIT));
    await screen.findByText("默认设置已恢复。");
    expect(fake.stored.debounceMs).toBe(50);
    expect(fake.stored.matchCase).toBe(false);
    expect(fake.saves.some(([field]) => field === "bestMatchFolders")).toBe(false);
    expect(fake.stored.bestMatchFolders.folders.map((f) => f.path)).toEqual(["C:\\Keep"]);
  });

  it("refuses a folder already listed by its normalised key and disables adding at 16", async () => {
    const fake = fakeClient({ bestMatchFolders: folders(Array.from({ length: 15 }, (_, i) => `C:\\F${i}`)) });
    renderTab(fake.client);
    const add = await screen.findByRole("button", { name: "添加目录" }, WAIT);
    openDialog.mockResolvedValueOnce("c:/f3/");
    fireEvent.click(add);
    await screen.findByText("该目录已在清单里。");
    expect(fake.saves).toHaveLength(0);

    openDialog.mockResolvedValueOnce("D:\\New");
    fireEvent.click(add);
    await waitFor(() => expect(fake.stored.bestMatchFolders.folders).toHaveLength(16));
    expect(fake.stored.bestMatchFolders.folders[15]).toEqual({ path: "D:\\New", maxDepth: 2, enabled: true });
    const full = await screen.findByRole("button", { name: "已达目录数量上限" });
    expect((full as HTMLButtonElement).disabled).toBe(true);
  });

  it("shows each folder's scan state only from the answer for the shown configuration", async () => {
    const fake = fakeClient({ bestMatchFolders: folders(["C:\\Gone", "C:\\Off", "C:\\Ok"]) });
    renderTab(fake.client);
    await waitFor(() => expect(fake.scans).toHaveLength(1), WAIT);
    const coverage = screen.getByTestId("best-match-coverage");
    expect(coverage.textContent).toBe("正在扫描目录...");

    // The depth changes while the first scan runs; its late answer must not show.
    const depth = screen.getAllByRole("combobox", { name: "扫描层数" })[2]!;
    depth.focus();
    fireEvent.keyDown(depth, { key: "Enter" });
    fireEvent.click(await screen.findByRole("option", { name: "5 层" }));
    await waitFor(() => expect(fake.scans).toHaveLength(2));
    await act(async () => fake.scans[0]!.resolve(catalogFor(fake.scans[0]!.config, {})));
    expect(coverage.textContent).toBe("正在扫描目录...");

    const second = fake.scans[1]!;
    await act(async () =>
      second.resolve(
        catalogFor(second.config, { "C:\\Gone": { exists: false }, "C:\\Off": { enabled: false }, "C:\\Ok": { entryCount: 7 } }),
      ),
    );
    expect(coverage.textContent).toBe("共收录 3 项。");
    const states = [...document.querySelectorAll("[data-folder-scan-state]")].map((el) => el.textContent);
    expect(states).toEqual(["未找到", "已停用", "7 项"]);
    expect(screen.getByText("图标库共 42 项。")).toBeTruthy();
  });

  it("the wildcard chip collects every type; clearing every group says only folders", async () => {
    const fake = fakeClient({ bestMatchFolders: { ...defaultSearchSettings().bestMatchFolders, extensions: ["exe"] } });
    renderTab(fake.client);
    const chips = await screen.findAllByRole("button", { pressed: true }, WAIT);
    expect(chips.map((chip) => chip.textContent)).toEqual(["程序与快捷方式"]);
    expect(screen.getByTestId("best-match-extensions").textContent).toBe(".exe");
    fireEvent.click(screen.getByRole("button", { name: "全部" }));
    await waitFor(() => expect(screen.getByTestId("best-match-extensions").textContent).toBe("已收录全部文件类型。"));
    fireEvent.click(screen.getByRole("button", { name: "全部" }));
    await waitFor(() => expect(screen.getByTestId("best-match-extensions").textContent).toBe(".exe"));
    fireEvent.click(screen.getByRole("button", { name: "程序与快捷方式" }));
    await waitFor(() => expect(screen.getByTestId("best-match-extensions").textContent).toBe("没有勾选任何文件类型，只会收录文件夹。"));
  });

  it("a failed load offers a retry for 8 s and shows the defaults", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const fake = fakeClient();
    fake.raw.load.mockRejectedValueOnce(new Error("Failed to open SQLite database"));
    renderTab(fake.client);
    const message = await screen.findByText("加载搜索设置失败，请重试。", {}, WAIT);
    const toast = message.closest("[data-toast-key]") as HTMLElement;
    expect(within(toast).getByRole("button", { name: "重试" })).toBeTruthy();
    expect(screen.getByRole("switch", { name: "实时搜索" }).getAttribute("aria-checked")).toBe("true");
    await act(async () => vi.advanceTimersByTime(7900));
    expect(screen.queryByText("加载搜索设置失败，请重试。")).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(200));
    expect(screen.queryByText("加载搜索设置失败，请重试。")).toBeNull();
  });
});

describe("search settings texts in English", () => {
  it("reads word for word as specified", async () => {
    const { t } = await import("../i18n/translate");
    const rows: Array<[string, string]> = [
      ["让关键字匹配包含完整路径片段。", "Allow keywords to match parts of the full path."],
      ["使用区分大小写的匹配方式。", "Use case-sensitive matching."],
      ["将关键字按正则表达式语法处理。", "Treat the keyword as a regular expression."],
      ["自动检测并连接已安装的 Everything 运行时。", "Automatically detect and connect to an installed Everything runtime."],
      ["保存搜索设置失败，请重试。", "Could not save the search setting. Please try again."],
      ["恢复默认设置失败，请重试。", "Could not restore the default search settings. Please try again."],
      ["该目录已在清单里。", "That folder is already in the list."],
      ["图标库", "Icon Library"],
      [
        "只有勾上的类型才会进最佳匹配。默认是「点了会打开东西」的那些；勾上「全部」就会收录所有文件类型。",
        'Only the selected types reach best match. The defaults are the things you actually launch; selecting "All" collects every file type.',
      ],
      [
        "开始菜单里的「Visual Studio Code」这类文件夹本身就是可以打开的入口，关掉后只收文件。",
        'Folders such as "Visual Studio Code" in the Start menu are openable entries themselves. Turn this off to collect files only.',
      ],
    ];
    for (const [zh, en] of rows) expect(t(zh, undefined, "en")).toBe(en);
  });

  it.each([
    { answer: { state: "installed_ready" }, text: "已找到 Everything，文件搜索可用。" },
    { answer: { state: "not_installed" }, text: "未找到已安装的 Everything，文件搜索不可用。" },
    { answer: new Error("EverythingNotFound: no Everything install"), text: "未找到已安装的 Everything，文件搜索不可用。" },
    { answer: new Error("Command start_search_runtime failed"), text: "无法检测 Everything 的状态。" },
  ])("says whether the search engine is found: $text", async ({ answer, text }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = fakeClient();
    fake.raw.runtimeStatus.mockImplementation(async () => {
      if (answer instanceof Error) throw answer;
      return { ...answer, provider: null, message: null } as never;
    });
    renderTab(fake.client);
    await waitFor(() => expect(screen.getByTestId("search-runtime-state").textContent).toBe(text), WAIT);
    // Automatic connection is on by default: the tab connects as a search would.
    expect(fake.raw.runtimeStatus).toHaveBeenCalledWith(true);
  });

  it("an empty folder list speaks of no presets, names what best match still uses and how to get the presets back", async () => {
    const fake = fakeClient({ bestMatchFolders: folders([]) });
    renderTab(fake.client);
    const empty = await screen.findByTestId("best-match-empty", {}, WAIT);
    expect(empty.textContent).toContain("清单是空的，最佳匹配现在只会用启动台里的图标和注册应用。");
    expect(empty.textContent).toContain("恢复预设目录");
    expect(screen.getByTestId("best-match-description").textContent).not.toContain("预设");
  });
});
