import { test } from "@playwright/test";

import { Backend, resetDataFolder } from "./backend";
import { WindowPages } from "./windowPages";

/**
 * One running exe for the whole spec file, on a fresh data folder: started before its first
 * test, stopped after its last, with the exe's output attached to every failed test. Gives
 * the running value; calling it while none runs fails the test.
 */
function shareForSpec<T extends { stop(): Promise<void> }>(start: () => Promise<T>, log: (value: T) => string): () => T {
  let value: T | undefined;

  test.beforeAll(async () => {
    test.setTimeout(90_000);
    resetDataFolder();
    value = await start();
  });

  test.afterAll(async () => {
    test.setTimeout(30_000);
    await value?.stop();
    value = undefined;
  });

  test.afterEach(async ({}, testInfo) => {
    if (testInfo.status !== testInfo.expectedStatus && value !== undefined) {
      await testInfo.attach("pinnacove.exe output", { body: log(value), contentType: "text/plain" });
    }
  });

  return () => {
    if (value === undefined) throw new Error("back end not running");
    return value;
  };
}

/** The back end alone. */
export function shareOneBackend(): () => Backend {
  return shareForSpec(() => Backend.start(), (backend) => backend.log());
}

/**
 * The back end with its window list, for specs that open the pages of several windows;
 * `env` (read when the exe starts, after the spec's own earlier hooks) replaces its environment.
 */
export function shareWindowPages(env?: () => NodeJS.ProcessEnv): () => WindowPages {
  return shareForSpec(() => WindowPages.start(env?.()), (pages) => pages.backend.log());
}
