import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.{ts,mjs}"],
    restoreMocks: true,
    setupFiles: ["src/testing/setup.ts"],
    // Several waits of up to 4 s each (see the setup file) fit in one case.
    testTimeout: 15_000,
  },
});
