import type { Page } from "@playwright/test";

export type Outcome = { ok: true; value: unknown } | { ok: false; error: unknown };

/** Calls a command through the page's own IPC module and reports how it settled. */
export function invokeInPage(page: Page, cmd: string, args?: Record<string, unknown>): Promise<Outcome> {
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
