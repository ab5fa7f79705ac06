// One back end shared by a serial spec, with a folder of small text files the spec imports:
// the folder is made fresh before the back end starts and removed after it stops, and the
// exe's output is attached to a failed test.
import { test } from "@playwright/test";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { dataFolderPath, resetDataFolder, wineUserName } from "./backend";
import { WindowPages } from "./windowPages";

export const SHOTS_FOLDER = resolve(__dirname, "..", "..", "build", "e2e-shots");

export interface TargetFolderBackend {
  windows: () => WindowPages;
  targetsLinux: () => string;
  targetsWindows: () => string;
}

export function shareBackendWithTargets(folder: string, names: readonly string[]): TargetFolderBackend {
  let pages: WindowPages | undefined;
  const targetsLinux = (): string => resolve(dataFolderPath(), "..", "..", "..", folder);
  const targetsWindows = (): string => `C:\\users\\${wineUserName()}\\${folder}`;

  test.describe.configure({ mode: "serial" });

  test.beforeAll(async () => {
    test.setTimeout(120_000);
    resetDataFolder();
    rmSync(targetsLinux(), { recursive: true, force: true });
    mkdirSync(targetsLinux(), { recursive: true });
    mkdirSync(SHOTS_FOLDER, { recursive: true });
    for (const name of names) writeFileSync(join(targetsLinux(), name), name);
    pages = await WindowPages.start();
  });

  test.afterAll(async () => {
    test.setTimeout(30_000);
    await pages?.stop();
    pages = undefined;
    rmSync(targetsLinux(), { recursive: true, force: true });
  });

  test.afterEach(async ({}, testInfo) => {
    if (testInfo.status !== testInfo.expectedStatus && pages !== undefined) {
      await testInfo.attach("pinnacove.exe output", { body: pages.backend.log(), contentType: "text/plain" });
    }
  });

  const windows = (): WindowPages => {
    if (pages === undefined) throw new Error("back end not running");
    return pages;
  };
  return { windows, targetsLinux, targetsWindows };
}
