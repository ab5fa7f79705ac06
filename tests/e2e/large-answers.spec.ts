import { expect, test } from "@playwright/test";

import { shareBackendWithTargets } from "./targetFolderBackend";
import { expectOk, invokeIn } from "./windowPages";

// Answers of a megabyte and more against the real exe: the page fetches them once from its
// own window path, whole, and what it fetched cannot be fetched again.
const COUNT = 80; // about 1.4 MB of icon list
const names = Array.from({ length: COUNT }, (_, i) => `Large ${String(i + 1).padStart(2, "0")}.txt`);

const { windows, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-large-answers", names);

// Notes the address of every answer the page fetches.
function noteAnswerFetches(): void {
  const addresses: string[] = [];
  (window as unknown as { __answerFetches: string[] }).__answerFetches = addresses;
  const pageFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    if (typeof input === "string" && input.includes("/answers/")) addresses.push(input);
    return pageFetch(input, init);
  };
}

type Icon = { id: string; icon_base64: string };

test("large icon lists arrive whole through a single-use fetch", async ({ page }) => {
  test.setTimeout(180_000);
  await page.addInitScript(noteAnswerFetches);
  await windows().open(page, "main");
  const paths = names.map((name) => `${targetsWindows()}\\${name}`);
  expect(expectOk(await invokeIn(page, "import_dropped_paths", { paths }))).toMatchObject({ imported_count: COUNT });

  const fetchedBefore = await page.evaluate(() => (window as unknown as { __answerFetches: string[] }).__answerFetches.length);
  const icons = expectOk(await invokeIn(page, "get_icons", { iconSize: 48 })) as Icon[];
  const managed = expectOk(await invokeIn(page, "get_icon_manager_items", { iconSize: 48 })) as Icon[];
  expect(icons).toHaveLength(COUNT);
  expect(icons.every((icon) => icon.icon_base64.startsWith("data:image/"))).toBe(true);
  expect(managed.map((icon) => icon.id)).toEqual(icons.map((icon) => icon.id));

  const fetched = await page.evaluate(() => (window as unknown as { __answerFetches: string[] }).__answerFetches);
  const ours = fetched.slice(fetchedBefore);
  expect(ours.length).toBeGreaterThanOrEqual(2);
  expect(new Set(ours).size).toBe(ours.length);
  const again = await page.evaluate(async (address) => (await fetch(address, { cache: "no-store" })).status, ours.at(-1)!);
  expect(again).toBe(404);
});

test("the search settings count the icon library through the same path", async ({ context }) => {
  const { settings } = await windows().openLaunchpadAndSettings(context, "search");
  await expect(settings.getByText(`图标库共 ${COUNT} 项。`)).toBeVisible({ timeout: 30_000 });
});
