#!/usr/bin/env node
// Runs the browser end-to-end tests (tests/e2e) with the Playwright installed
// here and makes sure the output ends with one "N passed, N failed" line, even
// when Playwright dies before its reporters run.
//
//   PINNACOVE_EXE=build/windows/pinnacove.exe node frontend/scripts/e2e-summary.mjs [playwright args...]

import { spawn } from "node:child_process";
import { delimiter, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const frontend = join(dirname(fileURLToPath(import.meta.url)), "..");
const config = join(frontend, "..", "tests", "e2e", "playwright.config.ts");
const nodeModules = join(frontend, "node_modules");
const SUMMARY = /^\d+ passed, \d+ failed(, \d+ skipped)?$/;

const child = spawn(join(nodeModules, ".bin", "playwright"), ["test", "-c", config, ...process.argv.slice(2)], {
  cwd: frontend,
  // The specs import @playwright/test from outside this package.
  env: { ...process.env, NODE_PATH: [nodeModules, process.env.NODE_PATH].filter(Boolean).join(delimiter) },
  stdio: ["ignore", "pipe", "inherit"],
});

let sawSummary = false;
let tail = "";
child.stdout.setEncoding("utf8");
child.stdout.on("data", (chunk) => {
  process.stdout.write(chunk);
  const lines = (tail + chunk).split("\n");
  tail = lines.pop() ?? "";
  if (lines.some((l) => SUMMARY.test(l.trim()))) sawSummary = true;
});

child.on("error", (err) => {
  console.error(`e2e-summary: cannot run playwright: ${err.message}`);
});

child.on("close", (code) => {
  if (SUMMARY.test(tail.trim())) sawSummary = true;
  if (!sawSummary) console.log("0 passed, 1 failed");
  process.exit(code === 0 && sawSummary ? 0 : 1);
});
