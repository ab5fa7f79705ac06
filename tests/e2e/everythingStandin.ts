// The stand-in search engine (tests/search/everything_standin) for specs: installed into the
// Wine prefix through scripts/everything-standin, as the engine's installer would leave it
// (C:\Program Files\Everything with its HKLM uninstall entry), so that pinnacove.exe finds it,
// starts it with "-startup" on its first search and talks to it. One engine per prefix:
// install it in a spec's beforeAll and remove it in its afterAll (removing also ends it).

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { homedir, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";

import { exePath } from "./backend";

const SCRIPT = resolve(__dirname, "..", "..", "scripts", "everything-standin");

function prefixPath(env: NodeJS.ProcessEnv = process.env): string {
  return env.WINEPREFIX !== undefined && env.WINEPREFIX !== "" ? env.WINEPREFIX : join(homedir(), ".wine");
}

/** The installed engine's folder on the Linux side. */
export function standinFolder(env: NodeJS.ProcessEnv = process.env): string {
  return join(prefixPath(env), "drive_c", "Program Files", "Everything");
}

/** The stand-in built beside the exe under test (build/windows/tests/everything-standin). */
export function standinExe(env: NodeJS.ProcessEnv = process.env): string {
  return join(dirname(exePath(env)), "tests", "everything-standin", "Everything.exe");
}

/**
 * Installs the stand-in with a fixture (its lines as documented at the top of standin_main.cpp:
 * "root <Windows folder>", "set <word> <count>", "mode <m>", ...). Any earlier installation,
 * and an engine still running from it, is removed first.
 */
export function installEverythingStandin(fixture: string[], env: NodeJS.ProcessEnv = process.env): void {
  removeEverythingStandin(env);
  const dir = mkdtempSync(join(tmpdir(), "pinnacove-e2e-standin-"));
  try {
    const file = join(dir, "Everything.fixture");
    writeFileSync(file, fixture.join("\n") + "\n", "utf8");
    execFileSync(SCRIPT, ["install", file], {
      env: { ...env, PINNACOVE_EVERYTHING_STANDIN_EXE: standinExe(env) },
      stdio: ["ignore", "ignore", "pipe"],
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Ends a running stand-in and removes its files and uninstall entry. */
export function removeEverythingStandin(env: NodeJS.ProcessEnv = process.env): void {
  execFileSync(SCRIPT, ["remove"], { env, stdio: ["ignore", "ignore", "pipe"] });
}

/** The engine's call log lines (see standin_main.cpp), optionally only those with a prefix. */
export function standinCalls(prefix = "", env: NodeJS.ProcessEnv = process.env): string[] {
  let text = "";
  try {
    text = readFileSync(join(standinFolder(env), "Everything.calls.log"), "utf8");
  } catch {
    return [];
  }
  return text.split(/\r?\n/).filter((line) => line !== "" && line.startsWith(prefix));
}
