// Pages of the exe's real windows: the window list file (PINNACOVE_WINDOW_LIST)
// names each window's page address, which carries that window's token, so a
// Chromium page opened on it talks to the back end as that window.

import { expect, type BrowserContext, type Page } from "@playwright/test";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Backend, dataFolderPath } from "./backend";

export interface ListedWindow {
  label: string;
  page: string;
  visible: boolean;
  minimized: boolean;
}

export type Outcome = { ok: true; value: unknown } | { ok: false; error: unknown };

export class WindowPages {
  private constructor(
    readonly backend: Backend,
    private readonly listDir: string,
  ) {}

  static async start(env: NodeJS.ProcessEnv = process.env): Promise<WindowPages> {
    const listDir = mkdtempSync(join(tmpdir(), "pinnacove-e2e-windows-"));
    const backend = await Backend.start({ ...env, PINNACOVE_WINDOW_LIST: join(listDir, "windows.json") });
    return new WindowPages(backend, listDir);
  }

  async stop(): Promise<void> {
    await this.backend.stop();
    rmSync(this.listDir, { recursive: true, force: true });
  }

  windows(): ListedWindow[] {
    try {
      return (JSON.parse(readFileSync(join(this.listDir, "windows.json"), "utf8")) as { windows: ListedWindow[] }).windows;
    } catch {
      return [];
    }
  }

  listed(label: string): ListedWindow | undefined {
    return this.windows().find((w) => w.label === label);
  }

  /** Opens the page of the window `label` once it is listed, and waits until its IPC is up. */
  async open(page: Page, label: string): Promise<void> {
    await expect.poll(() => this.listed(label)?.page ?? "", { timeout: 30_000 }).not.toBe("");
    await page.goto(this.listed(label)!.page);
    await expect.poll(() => page.evaluate(() => window.__PINNACOVE__ !== undefined)).toBe(true);
  }

  /** Closes the settings window from another window's page (its own connection ends with it). */
  async closeSettings(from: Page): Promise<void> {
    expectOk(await invokeIn(from, "close_settings_window", { returnToMain: false }));
    await expect.poll(() => this.listed("settings"), { timeout: 30_000 }).toBeUndefined();
  }

  /** The launchpad's page and, created from it, the settings window's page on `tab`. */
  async openLaunchpadAndSettings(context: BrowserContext, tab: string): Promise<{ main: Page; settings: Page }> {
    const main = await context.newPage();
    await this.open(main, "main");
    await expect(main.getByTestId("launchpad")).toBeVisible();
    expectOk(await invokeIn(main, "create_settings_window", { returnToMain: false, tab }));
    const settings = await context.newPage();
    await this.open(settings, "settings");
    await expect(settings.getByTestId("settings")).toBeVisible();
    return { main, settings };
  }
}

export function invokeIn(page: Page, cmd: string, args?: Record<string, unknown>): Promise<Outcome> {
  return page.evaluate(
    async ([cmd, args]) => {
      try {
        return { ok: true as const, value: await window.__PINNACOVE__!.invoke(cmd, args) };
      } catch (error) {
        return { ok: false as const, error: error instanceof Error ? error.message : error };
      }
    },
    [cmd, args] as const,
  );
}

export function expectOk(outcome: Outcome): unknown {
  expect(outcome, JSON.stringify(outcome)).toMatchObject({ ok: true });
  return (outcome as { value: unknown }).value;
}

export function readSettingsFile(): Record<string, unknown> {
  try {
    return JSON.parse(readFileSync(join(dataFolderPath(), "settings.json"), "utf8")) as Record<string, unknown>;
  } catch {
    return {};
  }
}

/** A style variable as set on the page's document root. */
export function rootVariable(page: Page, name: string): Promise<string> {
  return page.evaluate((name) => document.documentElement.style.getPropertyValue(name), name);
}
