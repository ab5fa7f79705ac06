import { expect, test } from "@playwright/test";

import { shareModelPeer } from "./modelPeer";
import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// The assistant's chat from the launchpad page against the real exe and the stand-in model
// provider (tests/support/model_peer.py) on 127.0.0.1: the reply comes back as the answer and
// the run's progress events reach the page under the chat run's id.
const backend = shareOneBackend();

const peer = shareModelPeer();
const control = (method: string, route: string, body?: unknown) => peer().control(method, route, body);

test("a one-message chat answers the model's reply and its events reach the page", async ({ page }) => {
  await control("POST", "/reset", {});
  const frame = `data: ${JSON.stringify({ choices: [{ delta: { content: " 你好，我在。 " } }] })}\n\n`;
  await control("POST", "/script", { model: "e2e-chat", replies: [{ chunks: [frame, "data: [DONE]\n\n"] }] });
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  await page.evaluate(async () => {
    const seen: Array<{ runId: string; phase: string; message: string }> = [];
    (window as unknown as { __chatEvents: typeof seen }).__chatEvents = seen;
    await window.__PINNACOVE__!.listen<{ runId: string; phase: string; message: string }>(
      "ai-organize:agent-event",
      (e) => seen.push(e.payload),
    );
  });
  const config = {
    provider: "openai",
    base_url: `http://127.0.0.1:${peer().httpPort}/v1`,
    api_key: "sk-test",
    model: "e2e-chat",
    compatible_protocol: "chat-completions",
    reasoning_effort: "none",
  };
  const outcome = await invokeInPage(page, "ai_chat", {
    requestId: "e2e-chat-1",
    config,
    messages: [{ role: "user", content: "在吗？" }],
  });
  expect(outcome).toEqual({ ok: true, value: { content: "你好，我在。", groups: [], leftover: [] } });

  // The model call's events: its request, the fragment and the returned answer.
  await page.waitForFunction(
    () =>
      ((window as unknown as { __chatEvents: Array<{ phase: string }> }).__chatEvents ?? []).some(
        (e) => e.phase === "model",
      ),
  );
  const events = await page.evaluate(
    () => (window as unknown as { __chatEvents: Array<{ runId: string; phase: string }> }).__chatEvents,
  );
  const phases = events.map((e) => e.phase);
  expect(phases).toContain("request");
  expect(phases).toContain("token");
  expect(phases).not.toContain("started");
  for (const event of events) expect(event.runId).toMatch(/^chat-[0-9a-f-]{36}$/);

  const log = (await control("GET", "/log")) as Array<{ path: string; body: string }>;
  expect(log.length).toBe(1);
  expect(log[0]!.path).toBe("/v1/chat/completions");
  const sent = JSON.parse(Buffer.from(log[0]!.body, "base64").toString("utf8")) as {
    messages: Array<{ role: string; content: string }>;
  };
  expect(sent.messages.map((m) => m.role)).toEqual(["system", "user"]);
  expect(sent.messages[1]).toEqual({ role: "user", content: "在吗？" });
});
