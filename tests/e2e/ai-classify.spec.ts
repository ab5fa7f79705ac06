import { expect, test } from "@playwright/test";
import { ChildProcess, spawn } from "node:child_process";
import * as http from "node:http";
import * as path from "node:path";

import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// One-shot icon classification from the launchpad page against the real exe and the stand-in
// model provider (tests/support/model_peer.py) on 127.0.0.1.
const backend = shareOneBackend();

let peer: ChildProcess | undefined;
let ports: Record<string, number> = {};

function control(method: string, route: string, body?: unknown): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? "" : JSON.stringify(body);
    const request = http.request(
      { host: "127.0.0.1", port: ports.control, method, path: route, headers: { "Content-Length": Buffer.byteLength(data) } },
      (response) => {
        let text = "";
        response.setEncoding("utf8");
        response.on("data", (piece: string) => (text += piece));
        response.on("end", () => resolve(JSON.parse(text)));
      },
    );
    request.on("error", reject);
    request.end(data);
  });
}

test.beforeAll(async () => {
  const script = path.resolve(__dirname, "../support/model_peer.py");
  const child = spawn("python3", [script], { stdio: ["ignore", "pipe", "inherit"] });
  peer = child;
  const line = await new Promise<string>((resolve, reject) => {
    let seen = "";
    child.stdout!.setEncoding("utf8");
    child.stdout!.on("data", (piece: string) => {
      seen += piece;
      if (seen.includes("\n")) resolve(seen.trim());
    });
    child.on("exit", () => reject(new Error("model peer ended")));
  });
  ports = Object.fromEntries(line.split(";").map((item) => [item.split("=")[0], Number(item.split("=")[1])]));
});

test.afterAll(() => {
  peer?.kill();
});

const config = () => ({
  provider: "openai",
  base_url: `http://127.0.0.1:${ports.http}/v1`,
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
