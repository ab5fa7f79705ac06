import { expect, test, type Page } from "@playwright/test";

import { shareOneBackend } from "./sharedBackend";

// The page's command socket against the real exe: a socket that drops is replaced by the
// page's IPC client, which listens again to its events on the new one.
const backend = shareOneBackend();

const STORE_CHANGE_EVENT = "store://change";
const STORE_PATH = "ipc-socket-e2e.json";
// WebSocket.readyState values (Node has no WebSocket of its own here).
const OPEN = 1;
const CLOSED = 3;

type Recorder = { sockets: WebSocket[]; changes: unknown[] };

// Keeps every WebSocket the page opens, so that the test can close the page's own socket as a
// failing connection would, with nothing in the page's code for it.
function recordSockets(): void {
  const recorder: Recorder = { sockets: [], changes: [] };
  (window as unknown as { __recorder: Recorder }).__recorder = recorder;
  const PageWebSocket = window.WebSocket;
  window.WebSocket = class extends PageWebSocket {
    constructor(url: string | URL, protocols?: string | string[]) {
      super(url, protocols);
      recorder.sockets.push(this);
    }
  };
}

function socketStates(page: Page): Promise<number[]> {
  return page.evaluate(() =>
    (window as unknown as { __recorder: Recorder }).__recorder.sockets.map((s) => s.readyState),
  );
}

test("a dropped page socket is replaced: calls work again and back-end events reach the page", async ({ page }) => {
  test.setTimeout(90_000);
  await page.addInitScript(recordSockets);
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  await page.evaluate(async (event) => {
    const recorder = (window as unknown as { __recorder: Recorder }).__recorder;
    await window.__PINNACOVE__!.listen(event, (e) => recorder.changes.push(e.payload));
  }, STORE_CHANGE_EVENT);
  expect(await socketStates(page)).toEqual([OPEN]);

  await page.evaluate(() => (window as unknown as { __recorder: Recorder }).__recorder.sockets[0]!.close());
  // The client opens the next socket by itself: the page listens to events.
  await expect.poll(() => socketStates(page), { timeout: 20_000 }).toEqual([CLOSED, OPEN]);

  const rid = await page.evaluate(
    (path) => window.__PINNACOVE__!.invoke<number>("plugin:store|load", { path }),
    STORE_PATH,
  );
  expect(typeof rid).toBe("number");

  // Another socket of the same window changes the store; the back end tells every page.
  await page.evaluate(
    async ([path, url]) => {
      const socket = new WebSocket(url);
      await new Promise<void>((resolve, reject) => {
        socket.addEventListener("open", () => resolve());
        socket.addEventListener("error", () => reject(new Error("the second socket did not open")));
      });
      const answers = new Map<number, (frame: { ok: boolean; value?: unknown; error?: unknown }) => void>();
      socket.addEventListener("message", (ev) => {
        const frame = JSON.parse(String(ev.data)) as { kind: string; id: number; ok: boolean };
        if (frame.kind === "response") answers.get(frame.id)?.(frame);
      });
      const call = (id: number, cmd: string, args: Record<string, unknown>) =>
        new Promise<unknown>((resolve, reject) => {
          answers.set(id, (frame) => (frame.ok ? resolve(frame.value) : reject(new Error(String(frame.error)))));
          socket.send(JSON.stringify({ kind: "invoke", id, cmd, args }));
        });
      const otherRid = await call(1, "plugin:store|load", { path });
      await call(2, "plugin:store|set", { rid: otherRid, key: "after-drop", value: 42 });
      socket.close();
    },
    [STORE_PATH, backend().address.url.replace(/^http:/, "ws:").replace(/index\.html$/, "ipc")] as const,
  );

  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __recorder: Recorder }).__recorder.changes))
    .toContainEqual(expect.objectContaining({ path: STORE_PATH, key: "after-drop", value: 42, exists: true }));
  // Only the socket the test closed was lost (the third is the test's own).
  expect((await socketStates(page)).slice(0, 2)).toEqual([CLOSED, OPEN]);
});
