import { expect, test } from "@playwright/test";

import { shareModelPeer } from "./modelPeer";
import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// One-shot icon classification from the launchpad page against the real exe and the stand-in
// model provider (tests/support/model_peer.py) on 127.0.0.1.
const backend = shareOneBackend();

const peer = shareModelPeer();
const control = (method: string, route: string, body?: unknown) => peer().control(method, route, body);

const config = () => ({
  provider: "openai",
  base_url: `http://127.0.0.1:${peer().httpPort}/v1`,
  api_key: "sk-test",
  model: "e2e-model",
  compatible_protocol: "chat-completions",
  reasoning_effort: "none",
});

test("classifying icons answers validated groups; an empty list sends no request", async ({ page }) => {
  await control("POST", "/reset", {});
  const answer = '{"groups":[{"folderName":"浏览器","iconKeys":["a","b","invented"],"folderSize":"2x1"},{"folderName":"单个","iconKeys":["c"]}]}';
  const frame = `data: ${JSON.stringify({ choices: [{ delta: { content: answer } }] })}\n\n`;
  await control("POST", "/script", { model: "e2e-model", replies: [{ chunks: [frame.slice(0, 17), frame.slice(17), "data: [DONE]\n\n"] }] });
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const icons = [
    { key: "a", name: "Chrome", target_leaf: "chrome.exe", item_type: "app" },
    { key: "b", name: "Firefox", target_leaf: "firefox.exe", item_type: "app" },
    { key: "c", name: "Notes", target_leaf: "notes.txt", item_type: "file" },
  ];
  const outcome = await invokeInPage(page, "ai_classify_icons", { config: config(), icons });
  expect(outcome).toEqual({
    ok: true,
    value: { groups: [{ folder_name: "浏览器", icon_keys: ["a", "b"], folder_size: "2x1" }], leftover: ["c"] },
  });
  const log = (await control("GET", "/log")) as Array<{ path: string; body: string }>;
  expect(log.length).toBe(1);
  expect(log[0]!.path).toBe("/v1/chat/completions");

  await control("POST", "/reset", {});
  expect(await invokeInPage(page, "ai_classify_icons", { config: config(), icons: [] })).toEqual({
    ok: true,
    value: { groups: [], leftover: [] },
  });
  expect(await control("GET", "/log")).toEqual([]);
});
