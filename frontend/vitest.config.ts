import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.{ts,mjs}"],
    // Vitest's default of one worker fewer than the cores leaves a two-core
    // machine with a single worker while the main process mostly waits; every
    // file runs in a process of its own, so two workers there take about half
    // the time. Larger machines keep the default.
    maxWorkers: Math.max(2, availableParallelism() - 1),
    restoreMocks: true,
    setupFiles: ["src/testing/setup.ts"],
    // Several waits of up to 4 s each (see the setup file) fit in one case.
    testTimeout: 15_000,
  },
});
