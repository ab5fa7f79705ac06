import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { IconCategoryEditor } = await import("./IconCategoryEditor");
const { ICON_CATEGORIES_KEY, MAX_CATEGORY_ROWS, mergeCategories, parseOverrides, setCategory } = await import("./iconCategories");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

// What the back end's test reads back through its own merge (tests/ai/icon_categories_test.cpp).
const FIXTURE = JSON.parse(
  readFileSync(join(__dirname, "..", "..", "..", "tests", "ai", "fixtures", "icon_categories_edited.json"), "utf8"),
) as { storedText: string; removedBuiltinNames: string[]; appended: Array<{ name: string; category: string }> };

/** Rows of the built-in table, in its order (the back end serves all 163). */
const BUILTIN = [
  { name: "Chrome", category: "浏览器" },
  { name: "Edge", category: "浏览器" },
  { name: "Firefox", category: "浏览器" },
  { name: "Visual Studio Code", category: "开发工具" },
  { name: "WeChat", category: "社交通讯" },
  { name: "Steam", category: "游戏娱乐" },
  { name: "7-Zip", category: "实用工具" },
];

/** The stored text, as the layout store holds it; every write goes there. */
let stored: string | null = null;
let writes: string[] = [];

function serve(initial: string | null = null) {
  stored = initial;
  writes = [];
  ipc.handlers.set("get_builtin_icon_categories", () => ({ entries: BUILTIN }));
  ipc.handlers.set("get_layout_payload", (args) => (args.key === ICON_CATEGORIES_KEY ? stored : null));
  ipc.handlers.set("set_layout_payload", (args) => {
    expect(args.key).toBe(ICON_CATEGORIES_KEY);
    stored = args.payload as string;
    writes.push(stored);
    return null;
  });
}

async function openEditor(language?: "en") {
  if (language !== undefined) ipc.storeFor("settings.json").data = { language };
  render(
    <I18nProvider>
      <ToastProvider>
        <IconCategoryEditor onClose={() => {}} />
      </ToastProvider>
    </I18nProvider>,
  );
  await screen.findByTestId("icon-category-summary");
}

const editor = () => within(screen.getByTestId("icon-category-editor"));
const category = (name: string) => fireEvent.click(editor().getByRole("button", { name: new RegExp(`^${name}`) }));
const row = (name: string) => within(document.querySelector(`[data-category-row="${name}"]`) as HTMLElement);

function addRow(name: string) {
  fireEvent.change(editor().getByLabelText("应用或网站名称"), { target: { value: name } });
  fireEvent.click(editor().getByRole("button", { name: "添加分类条目" }));
}

async function storedSettles() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

afterEach(() => {
  cleanup();
  ipc.handlers.clear();
  for (const store of ipc.stores.values()) store.data = {};
});

describe("category knowledge base editor", () => {
  it("stores adds, overrides, deletes and restores in the form the back end reads", async () => {
    serve();
    await openEditor();
    expect(screen.getByTestId("icon-category-summary").textContent).toBe("共 5 个分类 · 7 条生效 · 0 条已删除");

    category("实用工具");
    addRow("Foobar Tool");
    await waitFor(() => expect(row("Foobar Tool").getByText("自定义")).toBeTruthy());

    category("浏览器");
    fireEvent.change(row("Chrome").getByRole("combobox"), { target: { value: "开发工具" } });
    fireEvent.click(row("Edge").getByRole("button", { name: "删除: Edge" }));
    expect(await screen.findByText("已删除内置条目「Edge」（可恢复）")).toBeTruthy();
    fireEvent.click(row("Firefox").getByRole("button", { name: "删除: Firefox" }));
    fireEvent.click(editor().getByRole("button", { name: /^已删除/ }));
    fireEvent.click(row("Firefox").getByRole("button", { name: "恢复" }));
    expect(await screen.findByText("已恢复内置条目「Firefox」")).toBeTruthy();

    // A built-in name in other letter case overrides that row under its own name.
    category("实用工具");
    addRow("steam");
    await storedSettles();

    expect(stored).toBe(FIXTURE.storedText);
    expect(screen.getByTestId("icon-category-summary").textContent).toBe("共 4 个分类 · 7 条生效 · 1 条已删除");
    category("开发工具");
    expect(row("Chrome").getByText("已修改")).toBeTruthy();
    // The editor's knowledge base is the back end's: the table without the changed rows, then the user's.
    expect(mergeCategories(BUILTIN, parseOverrides(stored))).toEqual([
      ...BUILTIN.filter((r) => !FIXTURE.removedBuiltinNames.includes(r.name)),
      ...FIXTURE.appended,
    ]);
  });

  it("puts a modified built-in row back to its own category", async () => {
    serve(JSON.stringify({ entries: [{ name: "WeChat", category: "工作" }], deletedBuiltinNames: [] }));
    await openEditor();
    category("工作");
    fireEvent.click(row("WeChat").getByRole("button", { name: "恢复内置分类: WeChat" }));
    await storedSettles();
    expect(JSON.parse(stored!)).toEqual({ entries: [], deletedBuiltinNames: [] });
    category("社交通讯");
    expect(row("WeChat").getByText("内置")).toBeTruthy();
  });

  it("renames a category by moving each of its rows, and deletes one after a second click", async () => {
    serve(JSON.stringify({ entries: [{ name: "Mine", category: "浏览器" }], deletedBuiltinNames: [] }));
    await openEditor();
    category("浏览器");
    fireEvent.click(editor().getByRole("button", { name: "重命名分类" }));
    const field = editor().getByRole("textbox", { name: "重命名分类" });
    fireEvent.change(field, { target: { value: "上网" } });
    fireEvent.blur(field);
    expect(await screen.findByText("分类已重命名为「上网」")).toBeTruthy();
    await storedSettles();
    expect(JSON.parse(stored!).entries).toEqual([
      { name: "Chrome", category: "上网" },
      { name: "Edge", category: "上网" },
      { name: "Firefox", category: "上网" },
      { name: "Mine", category: "上网" },
    ]);

    fireEvent.click(editor().getByRole("button", { name: "删除分类" }));
    expect(writes).toHaveLength(1);
    fireEvent.click(editor().getByRole("button", { name: "再次点击确认删除" }));
    expect(await screen.findByText("已删除分类「上网」（内置条目可恢复）")).toBeTruthy();
    await storedSettles();
    expect(JSON.parse(stored!)).toEqual({ entries: [], deletedBuiltinNames: ["Chrome", "Edge", "Firefox"] });
  });

  it("restores the defaults after confirming, and undoes it", async () => {
    serve(FIXTURE.storedText);
    await openEditor();
    fireEvent.click(editor().getByRole("button", { name: "恢复默认" }));
    expect(writes).toEqual([]);
    fireEvent.click(editor().getByRole("button", { name: "确认清空？" }));
    expect(await screen.findByText("已恢复默认知识库")).toBeTruthy();
    await storedSettles();
    expect(JSON.parse(stored!)).toEqual({ entries: [], deletedBuiltinNames: [] });
    expect(screen.getByTestId("icon-category-summary").textContent).toBe("共 5 个分类 · 7 条生效 · 0 条已删除");

    fireEvent.click(screen.getByRole("button", { name: "撤销" }));
    await storedSettles();
    expect(stored).toBe(FIXTURE.storedText);
    expect(screen.getByTestId("icon-category-summary").textContent).toBe("共 4 个分类 · 7 条生效 · 1 条已删除");
  });

  it("undoes a deleted row, and a later change takes the undo away", async () => {
    serve();
    await openEditor();
    category("浏览器");
    fireEvent.click(row("Edge").getByRole("button", { name: "删除: Edge" }));
    fireEvent.click(await screen.findByRole("button", { name: "撤销" }));
    await storedSettles();
    expect(JSON.parse(stored!)).toEqual({ entries: [], deletedBuiltinNames: [] });

    fireEvent.click(row("Edge").getByRole("button", { name: "删除: Edge" }));
    await screen.findByRole("button", { name: "撤销" });
    fireEvent.change(row("Chrome").getByRole("combobox"), { target: { value: "开发工具" } });
    await waitFor(() => expect(screen.queryByRole("button", { name: "撤销" })).toBeNull());
  });

  it("refuses a row past the limit and keeps what was stored", async () => {
    // In a category of their own, so the editor does not draw them all.
    const entries = Array.from({ length: MAX_CATEGORY_ROWS - BUILTIN.length }, (_, i) => ({ name: `App ${i}`, category: "其他" }));
    const full = JSON.stringify({ entries, deletedBuiltinNames: [] });
    serve(full);
    await openEditor();
    expect(screen.getByTestId("icon-category-summary").textContent).toContain(`${MAX_CATEGORY_ROWS} 条生效`);
    category("浏览器");
    addRow("One Too Many");
    expect(await screen.findByText(`知识库最多 ${MAX_CATEGORY_ROWS} 条，请先删除不需要的条目。`)).toBeTruthy();
    // Giving a row in effect another category adds none, so it is allowed.
    fireEvent.change(row("Chrome").getByRole("combobox"), { target: { value: "开发工具" } });
    await storedSettles();
    expect(writes).toHaveLength(1);
    expect(parseOverrides(stored).entries).toHaveLength(entries.length + 1);
    expect(stored).not.toContain("One Too Many");
  });

  it("creates a category that lives in the editor until it has rows", async () => {
    serve();
    await openEditor();
    fireEvent.click(editor().getByRole("button", { name: "新建分类" }));
    const field = editor().getByPlaceholderText("新建分类，回车创建");
    fireEvent.change(field, { target: { value: "浏览器" } });
    fireEvent.submit(field);
    expect(await screen.findByText("分类「浏览器」已存在")).toBeTruthy();
    fireEvent.change(field, { target: { value: "工作" } });
    fireEvent.submit(field);
    expect(await screen.findByText("已创建分类「工作」，添加条目后生效")).toBeTruthy();
    expect(editor().getByText("此分类暂无条目")).toBeTruthy();
    expect(writes).toEqual([]);
    addRow("WeChat");
    await storedSettles();
    expect(JSON.parse(stored!).entries).toEqual([{ name: "WeChat", category: "工作" }]);
  });

  it("searches names and categories", async () => {
    serve();
    await openEditor();
    fireEvent.change(editor().getByLabelText("搜索应用或分类..."), { target: { value: "浏览" } });
    expect(editor().getByText("搜索结果：3 条")).toBeTruthy();
    fireEvent.change(editor().getByLabelText("搜索应用或分类..."), { target: { value: "code" } });
    expect(editor().getByText("搜索结果：1 条")).toBeTruthy();
    fireEvent.click(editor().getByRole("button", { name: "清除" }));
    expect(editor().queryByText(/^搜索结果/)).toBeNull();
  });

  it("shows a failed read and writes nothing over what it could not read", async () => {
    serve();
    ipc.handlers.set("get_layout_payload", () => {
      throw "Failed to read layout payload from SQLite: locked";
    });
    render(
      <I18nProvider>
        <ToastProvider>
          <IconCategoryEditor onClose={() => {}} />
        </ToastProvider>
      </I18nProvider>,
    );
    expect(await screen.findByText("读取图标分类失败：Failed to read layout payload from SQLite: locked")).toBeTruthy();
    expect((editor().getByRole("button", { name: "恢复默认" }) as HTMLButtonElement).disabled).toBe(true);
    serve();
    fireEvent.click(editor().getByRole("button", { name: "重试" }));
    await screen.findByTestId("icon-category-summary");
    expect(writes).toEqual([]);
  });

  it("puts back the stored edits when a write fails", async () => {
    serve();
    ipc.handlers.set("set_layout_payload", () => {
      throw "disk full";
    });
    await openEditor();
    category("浏览器");
    fireEvent.click(row("Edge").getByRole("button", { name: "删除: Edge" }));
    expect(await screen.findByText("保存图标分类失败：disk full")).toBeTruthy();
    expect(row("Edge").getByText("内置")).toBeTruthy();
  });

  it("speaks English", async () => {
    serve(JSON.stringify({ entries: [{ name: "Mine", category: "浏览器" }], deletedBuiltinNames: ["Edge"] }));
    await openEditor("en");
    expect(screen.getByTestId("icon-category-summary").textContent).toBe("5 categories · 7 active · 1 deleted");
    expect(editor().getByRole("heading", { name: "Icon category knowledge base" })).toBeTruthy();
    category("浏览器");
    expect(row("Mine").getByText("Custom")).toBeTruthy();
    expect(row("Chrome").getByText("Built-in")).toBeTruthy();
  });
});

describe("setCategory", () => {
  it.each([
    ["adds a new name", { entries: [], deletedBuiltinNames: [] }, "New", "X", { entries: [{ name: "New", category: "X" }], deletedBuiltinNames: [] }],
    ["overrides a built-in row under its table name", { entries: [], deletedBuiltinNames: [] }, "chrome", "X", { entries: [{ name: "Chrome", category: "X" }], deletedBuiltinNames: [] }],
    ["brings back a deleted built-in row in its own category", { entries: [], deletedBuiltinNames: ["Edge"] }, "EDGE", "浏览器", { entries: [], deletedBuiltinNames: [] }],
    ["moves a user row to the end", { entries: [{ name: "A", category: "1" }, { name: "B", category: "2" }], deletedBuiltinNames: [] }, "a", "3", { entries: [{ name: "B", category: "2" }, { name: "a", category: "3" }], deletedBuiltinNames: [] }],
    ["ignores a blank name", { entries: [], deletedBuiltinNames: [] }, "\u3000", "X", { entries: [], deletedBuiltinNames: [] }],
  ])("%s", (_case, before, name, value, after) => {
    expect(setCategory(BUILTIN, before, name, value)).toEqual(after);
  });
});
