#!/usr/bin/env node
// Runs the unit tests and closes with one plain "N passed, N failed" line that
// CI can read, whatever reporter output came before it.
//
//   node scripts/vitest-summary.mjs [extra vitest args...]

import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const vitest = join(root, "node_modules", ".bin", process.platform === "win32" ? "vitest.cmd" : "vitest");
const tmp = mkdtempSync(join(tmpdir(), "vitest-summary-"));
const report = join(tmp, "report.json");

const run = spawnSync(
  vitest,
  ["run", "--reporter=default", "--reporter=json", `--outputFile.json=${report}`, ...process.argv.slice(2)],
  { cwd: root, stdio: "inherit" },
);

let passed = 0;
let failed = 0;
let ok = false;
try {
  const data = JSON.parse(readFileSync(report, "utf8"));
  passed = data.numPassedTests ?? 0;
  failed = data.numFailedTests ?? 0;
  // A suite that fails to load has no failed tests but still fails the run.
  const brokenFiles = (data.testResults ?? []).filter(
    (f) => f.status === "failed" && (f.assertionResults ?? []).every((a) => a.status !== "failed"),
  ).length;
  failed += brokenFiles;
  ok = true;
} catch (err) {
  console.error(`vitest-summary: no JSON report (${err instanceof Error ? err.message : err})`);
} finally {
  rmSync(tmp, { recursive: true, force: true });
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(ok && failed === 0 && passed > 0 && run.status === 0 ? 0 : 1);
