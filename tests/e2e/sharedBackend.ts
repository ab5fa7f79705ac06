import { test } from "@playwright/test";

import { Backend, resetDataFolder } from "./backend";

/**
 * One back end for the whole spec file, on a fresh data folder: started before its first
 * test, stopped after its last, with the exe's output attached to every failed test. Gives
 * the running back end; calling it while none runs fails the test.
 */
export function shareOneBackend(): () => Backend {
  let backend: Backend | undefined;

  test.beforeAll(async () => {
    test.setTimeout(90_000);
    resetDataFolder();
    backend = await Backend.start();
  });

  test.afterAll(async () => {
    test.setTimeout(30_000);
    await backend?.stop();
    backend = undefined;
  });

  test.afterEach(async ({}, testInfo) => {
    if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
      await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
    }
  });

  return () => {
    if (backend === undefined) throw new Error("back end not running");
    return backend;
  };
}
