import { expect, test, type Page } from "@playwright/test";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

import { dataFolderPath } from "./backend";
import { shareModelPeer } from "./modelPeer";
import { shareWindowPages } from "./sharedBackend";

// The assistant's settings tab against the real exe and the stand-in model provider: the
// settings are saved, the connection is tested (and a test can be cancelled), and the API key
// is in no file of the data folder in clear text.
const windows = shareWindowPages();
const peer = shareModelPeer();

const KEY = "sk-e2e-3f9c1a7d5b2e";

/** A streamed Chat Completions answer in plain text, as a model that is simply talked to gives. */
function plainReply(): { chunks: string[] } {
  const answer = "你好！我是桌面整理助手，有什么可以帮你？";
  return { chunks: [`data: ${JSON.stringify({ choices: [{ delta: { content: answer } }] })}\n\n`, "data: [DONE]\n\n"] };
}

function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? filesUnder(full) : [full];
  });
}

async function fillForm(settings: Page, baseUrl: string) {
  await settings.getByTestId("ai-base-url").fill(baseUrl);
  await settings.getByTestId("ai-api-key").fill(KEY);
  await settings.getByTestId("ai-models").fill("e2e-model, e2e-backup");
  await settings.getByRole("radiogroup", { name: "OpenAI 请求协议" }).getByRole("radio", { name: "Chat Completions" }).click();
}

test("the AI tab saves its settings, tests the connection and keeps the key sealed on disk", async ({ context }) => {
  test.setTimeout(180_000);
  const model = peer();
  await model.control("POST", "/reset", {});
  await model.control("POST", "/key", { key: KEY });
  await model.control("POST", "/script", { model: "e2e-model", replies: [plainReply()] });
  const { settings } = await windows().openLaunchpadAndSettings(context, "ai");
  await expect(settings.getByTestId("settings-tab-ai")).toBeVisible();
  await expect(settings.getByTestId("ai-security-notice")).toContainText("DPAPI");

  // Nothing is sent while the form is incomplete.
  await settings.getByText("测试连接", { exact: true }).click();
  await expect(settings.getByText("请先填写接口地址、API Key 和模型名称。")).toBeVisible();
  expect(await model.control("GET", "/log")).toEqual([]);

  await fillForm(settings, `http://127.0.0.1:${model.httpPort}/v1`);
  await settings.getByText("测试连接", { exact: true }).click();
  await expect(settings.getByText("连接成功，AI 配置可用。")).toBeVisible();
  const log = (await model.control("GET", "/log")) as Array<{ path: string; body: string }>;
  expect(log).toHaveLength(1);
  expect(log[0]!.path).toBe("/v1/chat/completions");
  // One chat message, not a classification of icons.
  const sent = JSON.parse(Buffer.from(log[0]!.body, "base64").toString("utf8")) as { messages: Array<{ role: string; content: string }> };
  expect(sent.messages.at(-1)).toEqual({ role: "user", content: "你好" });
  expect(sent.messages[0]!.content).toContain("桌面整理助手");

  // A wrong key is reported with the provider's status.
  await model.control("POST", "/key", { key: "sk-other" });
  await settings.getByText("测试连接", { exact: true }).click();
  await expect(settings.getByText(/^连接失败：/)).toBeVisible();
  await model.control("POST", "/key", { key: KEY });

  // A test that hangs can be cancelled; its late end is not shown.
  await model.control("POST", "/script", { model: "e2e-model", replies: [{ head_delay_ms: "forever" }] });
  await settings.getByText("测试连接", { exact: true }).click();
  await expect(settings.getByText("测试中...")).toBeVisible();
  await settings.getByTestId("settings-tab-ai").getByRole("button", { name: "取消" }).click();
  await expect(settings.getByText("测试连接", { exact: true })).toBeEnabled();

  await settings.getByText("保存配置").click();
  await expect(settings.getByText("AI 配置已保存。")).toBeVisible();

  // The data folder holds the key only sealed, in UTF-8 and in UTF-16 alike.
  const folder = dataFolderPath();
  await expect.poll(() => filesUnder(folder).some((file) => file.endsWith("aiConfig.json"))).toBe(true);
  const stored = JSON.parse(readFileSync(join(folder, "aiConfig.json"), "utf8")) as { config: Record<string, unknown> };
  expect(stored.config).toMatchObject({ base_url: `http://127.0.0.1:${model.httpPort}/v1`, model: "e2e-model", models: ["e2e-model", "e2e-backup"] });
  expect(String(stored.config.api_key)).toMatch(/^dpapi:[0-9a-f]+$/);
  for (const file of filesUnder(folder)) {
    const bytes = readFileSync(file);
    expect(bytes.includes(Buffer.from(KEY, "utf8")), file).toBe(false);
    expect(bytes.includes(Buffer.from(KEY, "utf16le")), file).toBe(false);
  }

  // Opened again, the tab shows the key in clear to its user.
  await settings.reload();
  await settings.locator('[data-settings-tab="ai"]').click();
  await expect(settings.getByTestId("ai-api-key")).toHaveValue(KEY);
  await expect(settings.getByTestId("ai-models")).toHaveValue("e2e-model, e2e-backup");

  // The unsealed key is the one the provider sees.
  await model.control("POST", "/reset", {});
  await model.control("POST", "/key", { key: KEY });
  await model.control("POST", "/script", { model: "e2e-model", replies: [plainReply()] });
  await settings.getByText("测试连接", { exact: true }).click();
  await expect(settings.getByText("连接成功，AI 配置可用。")).toBeVisible();
  const again = (await model.control("GET", "/log")) as Array<{ headers: Array<[string, string]> }>;
  expect(again).toHaveLength(1);
  expect(again[0]!.headers.find(([name]) => name.toLowerCase() === "authorization")?.[1]).toBe(`Bearer ${KEY}`);
});
