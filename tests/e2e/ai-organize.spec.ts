import { expect, test, type Page } from "@playwright/test";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

import { dataFolderPath } from "./backend";
import { shareModelPeer } from "./modelPeer";
import { shareBackendWithTargets } from "./targetFolderBackend";
import { expectOk, invokeIn } from "./windowPages";

// An organising run from the launchpad against the real exe and the stand-in model provider:
// the provider is set up in the settings window's AI tab, a run over 20 icons becomes a preview
// on the grid, leaving it restores the stored layout byte for byte, and a second run applied
// leaves its folders on the grid (the agent drops a one-icon group).
const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";
const KEY = "sk-e2e-organize-71c2";
const MODEL = "e2e-organize";
const names = Array.from({ length: 20 }, (_, i) => `Doc ${String(i + 1).padStart(2, "0")}.txt`);

const { windows, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-ai-organize", names);
const peer = shareModelPeer();

/** One streamed Chat Completions answer whose whole content is `text`. */
function chatReply(text: string): { chunks: string[] } {
  const frame = `data: ${JSON.stringify({ choices: [{ delta: { content: text } }] })}\n\n`;
  return { chunks: [frame.slice(0, 23), frame.slice(23), "data: [DONE]\n\n"] };
}

async function storedText(page: Page): Promise<string | null> {
  return expectOk(await invokeIn(page, "get_layout_payload", { key: LAYOUT_KEY })) as string | null;
}

// The stored layout once the page has stopped writing it.
async function settledText(page: Page): Promise<string> {
  let last: string | null = "";
  await expect
    .poll(
      async () => {
        const now = await storedText(page);
        const settled = now !== null && now === last;
        last = now;
        return settled;
      },
      { intervals: [700], timeout: 20_000 },
    )
    .toBe(true);
  return last!;
}

function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? filesUnder(full) : [full];
  });
}

const folderTiles = (page: Page) => page.locator('[data-grid-entry^="folder:"]');
const panel = (page: Page) => page.getByTestId("ai-organize-panel");

test("an organising run previews on the grid, is left without a trace, then is applied", async ({ context }) => {
  test.setTimeout(300_000);
  const model = peer();
  await model.control("POST", "/reset", {});
  await model.control("POST", "/key", { key: KEY });
  await model.control("POST", "/script", { model: MODEL, replies: [chatReply('{"groups":[]}')] });
  const { main, settings } = await windows().openLaunchpadAndSettings(context, "ai");

  // The provider, in the AI tab: tested, then saved.
  await expect(settings.getByTestId("settings-tab-ai")).toBeVisible();
  await settings.getByTestId("ai-base-url").fill(`http://127.0.0.1:${model.httpPort}/v1`);
  await settings.getByTestId("ai-api-key").fill(KEY);
  await settings.getByTestId("ai-models").fill(MODEL);
  await settings.getByRole("radiogroup", { name: "OpenAI 请求协议" }).getByRole("radio", { name: "Chat Completions" }).click();
  await settings.getByText("测试连接", { exact: true }).click();
  await expect(settings.getByText("连接成功，AI 配置可用。")).toBeVisible();
  await settings.getByText("保存配置").click();
  await expect(settings.getByText("AI 配置已保存。")).toBeVisible();

  // Twenty icons on the grid.
  const paths = names.map((name) => `${targetsWindows()}\\${name}`);
  expect(expectOk(await invokeIn(main, "import_dropped_paths", { paths }))).toMatchObject({ imported_count: 20 });
  await main.reload();
  await expect(main.locator("[data-grid-entry]")).toHaveCount(20, { timeout: 30_000 });
  const before = await settledText(main);
  const ids = (expectOk(await invokeIn(main, "get_icons", { iconSize: 48 })) as Array<{ id: string }>).map((icon) => icon.id);
  expect(ids).toHaveLength(20);

  const answer = JSON.stringify({
    groups: [
      { folderName: "文档甲", iconKeys: ids.slice(0, 8), folderSize: "1x1" },
      { folderName: "文档乙", iconKeys: ids.slice(8, 14) },
      { folderName: "单个", iconKeys: [ids[14]] },
    ],
  });
  await model.control("POST", "/reset", {});
  await model.control("POST", "/key", { key: KEY });
  await model.control("POST", "/script", { model: MODEL, replies: [chatReply(answer)] });

  // The first run: its steps, then the preview on the grid.
  await main.getByRole("button", { name: "打开 AI 整理" }).click();
  await expect(panel(main)).toBeVisible();
  await panel(main).getByRole("button", { name: /按用途整理/ }).click();
  await expect(panel(main).getByTestId("ai-group-preview")).toBeVisible({ timeout: 60_000 });
  await expect(panel(main).getByText("AI Agent 已完成分析")).toBeVisible();
  // The agent's own check drops the one-icon group; its icon is left over.
  await expect(panel(main).locator("[data-ai-group]")).toHaveCount(2);
  await expect(panel(main).getByText("未整理 6 个图标", { exact: false })).toBeVisible();
  await expect(folderTiles(main)).toHaveCount(2, { timeout: 15_000 });
  expect(await storedText(main)).not.toBe(before);
  const log = (await model.control("GET", "/log")) as Array<{ path: string; body: string }>;
  expect(log.length).toBeGreaterThan(0);
  // The agent sees the icons' ids and names, never their folders.
  const sent = Buffer.from(log[0]!.body, "base64").toString("utf8");
  expect(sent).toContain(ids[0]!);
  expect(sent).not.toContain("pinnacove-e2e-ai-organize");

  // Leaving without saving writes back the layout from before the run, byte for byte.
  await panel(main).getByRole("button", { name: "不保存退出" }).click();
  await expect(folderTiles(main)).toHaveCount(0, { timeout: 15_000 });
  await expect(main.locator("[data-grid-entry]")).toHaveCount(20);
  expect(await settledText(main)).toBe(before);

  // The second run is applied: two folders; the one-icon group's icon stays loose.
  await main.getByRole("button", { name: /打开 AI 整理|收起 AI 整理/ }).first().click();
  await expect(panel(main)).toBeVisible();
  await panel(main).getByRole("button", { name: /按用途整理/ }).click();
  await expect(panel(main).getByTestId("ai-group-preview")).toBeVisible({ timeout: 60_000 });
  await panel(main).getByRole("button", { name: "保存预览" }).click();
  await expect(main.getByText("已应用 AI 整理：新建 2 个分组文件夹。")).toBeVisible({ timeout: 15_000 });
  await expect(folderTiles(main)).toHaveCount(2, { timeout: 15_000 });
  await expect(main.getByRole("button", { name: "文档甲" })).toBeVisible();
  await expect(main.getByRole("button", { name: "文档乙" })).toBeVisible();
  await expect(main.locator("[data-grid-entry]")).toHaveCount(2 + 20 - 14);

  const stored = JSON.parse((await settledText(main))!) as { items: Array<{ type: string; name?: string; children?: string[] }> };
  const folders = stored.items.filter((item) => item.type === "folder");
  expect(folders.map((f) => [f.name, f.children?.length])).toEqual([
    ["文档甲", 8],
    ["文档乙", 6],
  ]);

  // After a reload the folders are still there.
  await main.reload();
  await expect(folderTiles(main)).toHaveCount(2, { timeout: 30_000 });

  // The key is in no file of the data folder in clear text.
  for (const file of filesUnder(dataFolderPath())) {
    const bytes = readFileSync(file);
    expect(bytes.includes(Buffer.from(KEY, "utf8")), file).toBe(false);
    expect(bytes.includes(Buffer.from(KEY, "utf16le")), file).toBe(false);
  }
});

test("a chat that adds a website puts its new icon in the dock", async ({ context }) => {
  test.setTimeout(180_000);
  const model = peer();
  const site = `http://127.0.0.1:${model.httpPort}/docs`;
  await model.control("POST", "/reset", {});
  await model.control("POST", "/key", { key: KEY });
  const tool = JSON.stringify({ tool: "add_website_icon", args: { url: site, display_name: "文档站", placement: "dock" } });
  await model.control("POST", "/script", { model: MODEL, replies: [chatReply(tool), chatReply("已把文档站放进 Dock。")] });
  const main = await context.newPage();
  await windows().open(main, "main");
  await expect(folderTiles(main)).toHaveCount(2, { timeout: 30_000 });
  await expect(main.locator("[data-dock-item]")).toHaveCount(0);

  await main.getByRole("button", { name: "打开 AI 整理" }).click();
  await expect(panel(main)).toBeVisible();
  await panel(main).getByLabel("输入整理要求").fill("加一个文档站到 Dock");
  await panel(main).getByRole("button", { name: "发送" }).click();
  await expect(panel(main).getByText("已把文档站放进 Dock。")).toBeVisible({ timeout: 60_000 });
  await expect(main.locator("[data-dock-item]")).toHaveCount(1, { timeout: 15_000 });

  const icons = expectOk(await invokeIn(main, "get_icons", { iconSize: 48 })) as Array<{ id: string; name: string; target_path?: string; path: string }>;
  const added = icons.find((icon) => icon.name === "文档站");
  expect(added, JSON.stringify(icons.map((i) => i.name))).toBeDefined();
  const stored = JSON.parse((await settledText(main))!) as { dockKeys: string[] };
  expect(stored.dockKeys).toEqual([added!.id]);
  await expect(main.locator("[data-dock-item]").first()).toHaveAttribute("data-dock-key", added!.id);
});
