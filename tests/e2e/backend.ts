// Starts and stops the real pinnacove.exe under Wine for the end-to-end tests.
//
// The exe prints "Launchpad page: <url>" on stdout once its HTTP server is up
// (only when PINNACOVE_PRINT_PAGE_ADDRESS=1), which is how we learn the port
// and the per-window token.

import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, rmSync } from "node:fs";
import { homedir } from "node:os";
import { join, resolve } from "node:path";
import * as http from "node:http";
import { randomBytes } from "node:crypto";

const REPO_ROOT = resolve(__dirname, "..", "..");
const ADDRESS_LINE = /^Launchpad page: (http:\/\/127\.0\.0\.1:\d+\/w\/[^/\s]+\/index\.html)\s*$/;
export const START_TIMEOUT_MS = 60_000;
const TERM_GRACE_MS = 5_000;

export function exePath(env: NodeJS.ProcessEnv = process.env): string {
  return env.PINNACOVE_EXE ?? join(REPO_ROOT, "build", "windows", "pinnacove.exe");
}

/** The Windows user name wine gives the prefix's profile folder. */
export function wineUserName(env: NodeJS.ProcessEnv = process.env): string {
  return env.USER !== undefined && env.USER !== "" ? env.USER : "root";
}

/** Where pinnacove.exe keeps its data (%LOCALAPPDATA%\com.zorvik.pinnacove) inside the prefix. */
export function dataFolderPath(env: NodeJS.ProcessEnv = process.env): string {
  const prefix = env.WINEPREFIX !== undefined && env.WINEPREFIX !== "" ? env.WINEPREFIX : join(homedir(), ".wine");
  return join(prefix, "drive_c", "users", wineUserName(env), "AppData", "Local", "com.zorvik.pinnacove");
}

/** Deletes the data folder so the next start behaves like a first run. */
export function resetDataFolder(env: NodeJS.ProcessEnv = process.env): string {
  const dir = dataFolderPath(env);
  rmSync(dir, { recursive: true, force: true });
  if (existsSync(dir)) throw new Error(`could not delete ${dir}`);
  return dir;
}

export interface PageAddress {
  url: string;
  origin: string;
  token: string;
}

export function parsePageAddress(url: string): PageAddress {
  const u = new URL(url);
  const m = /^\/w\/([^/]+)\/index\.html$/.exec(u.pathname);
  if (m === null) throw new Error(`unexpected page address ${url}`);
  return { url, origin: u.origin, token: m[1]! };
}

/** A token of the same shape as the real one that is certainly different. */
export function wrongToken(token: string): string {
  for (;;) {
    const candidate = randomBytes(Math.max(8, token.length)).toString("hex").slice(0, token.length);
    if (candidate !== token) return candidate;
  }
}

export class Backend {
  readonly address: PageAddress;
  private readonly child: ChildProcess;
  private readonly output: string[];
  private exited: Promise<void>;

  private constructor(child: ChildProcess, address: PageAddress, output: string[], exited: Promise<void>) {
    this.child = child;
    this.address = address;
    this.output = output;
    this.exited = exited;
  }

  /** Output of the process so far, for failure messages. */
  log(): string {
    return this.output.join("");
  }

  get running(): boolean {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  static async start(env: NodeJS.ProcessEnv = process.env): Promise<Backend> {
    const exe = exePath(env);
    if (!existsSync(exe)) throw new Error(`pinnacove.exe not found at ${exe} (set PINNACOVE_EXE)`);

    const child = spawn("wine", [exe], {
      env: { ...env, PINNACOVE_PRINT_PAGE_ADDRESS: "1" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    const output: string[] = [];
    const exited = new Promise<void>((res) => child.once("exit", () => res()));

    const address = await new Promise<string>((res, rej) => {
      let pending = "";
      let done = false;
      const finish = (err: Error | null, url?: string) => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (err) rej(err);
        else res(url!);
      };
      const timer = setTimeout(() => {
        finish(new Error(`no "Launchpad page:" line within ${START_TIMEOUT_MS} ms; output:\n${output.join("")}`));
      }, START_TIMEOUT_MS);

      child.stdout!.setEncoding("utf8");
      child.stderr!.setEncoding("utf8");
      // Keep draining both pipes for the whole run so the exe never blocks on a full pipe.
      child.stdout!.on("data", (chunk: string) => {
        output.push(chunk);
        pending += chunk;
        let nl: number;
        while ((nl = pending.indexOf("\n")) >= 0) {
          const line = pending.slice(0, nl).replace(/\r$/, "");
          pending = pending.slice(nl + 1);
          const m = ADDRESS_LINE.exec(line);
          if (m) finish(null, m[1]);
        }
      });
      child.stderr!.on("data", (chunk: string) => output.push(chunk));
      child.once("error", (err) => finish(new Error(`cannot run wine: ${err.message}`)));
      child.once("exit", (code, signal) =>
        finish(new Error(`pinnacove.exe exited (code ${code}, signal ${signal}) before serving; output:\n${output.join("")}`)),
      );
    }).catch(async (err: unknown) => {
      await stopChild(child, exited);
      throw err;
    });

    return new Backend(child, parsePageAddress(address), output, exited);
  }

  /** The exit code once the process has ended by itself, or null if it still runs after `timeoutMs`. */
  async waitForExit(timeoutMs: number): Promise<number | null> {
    const ended = await Promise.race([this.exited.then(() => true), delay(timeoutMs).then(() => false)]);
    return ended ? this.child.exitCode : null;
  }

  /** SIGTERM, then SIGKILL if the process is still there after 5 s; resolves once it has exited. */
  async stop(): Promise<void> {
    await stopChild(this.child, this.exited);
  }
}

async function stopChild(child: ChildProcess, exited: Promise<void>): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  const inTime = await Promise.race([exited.then(() => true), delay(TERM_GRACE_MS).then(() => false)]);
  if (!inTime) {
    child.kill("SIGKILL");
    await exited;
  }
}

function delay(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

/**
 * Sends a WebSocket upgrade request by hand (Node 20 has no WebSocket client)
 * and returns the HTTP status the server answered with: 101 means accepted.
 */
export function upgradeStatus(url: string, headers: Record<string, string>): Promise<number> {
  return new Promise((res, rej) => {
    const req = http.request(url, {
      headers: {
        Connection: "Upgrade",
        Upgrade: "websocket",
        "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": randomBytes(16).toString("base64"),
        ...headers,
      },
      timeout: 10_000,
      // A fresh connection per probe: a refused upgrade may close the socket.
      agent: false,
    });
    req.on("upgrade", (response, socket) => {
      socket.destroy();
      res(response.statusCode ?? 0);
    });
    req.on("response", (response) => {
      response.resume();
      res(response.statusCode ?? 0);
    });
    req.on("timeout", () => req.destroy(new Error(`upgrade request to ${url} timed out`)));
    req.on("error", rej);
    req.end();
  });
}
