// The stand-in model provider (tests/support/model_peer.py) for one spec file: started before
// its first test, stopped after its last, driven through its control port.

import { test } from "@playwright/test";
import { spawn, type ChildProcess } from "node:child_process";
import * as http from "node:http";
import * as path from "node:path";

export interface ModelPeer {
  /** The provider's port on 127.0.0.1. */
  httpPort: number;
  control(method: string, route: string, body?: unknown): Promise<unknown>;
}

export function shareModelPeer(): () => ModelPeer {
  let child: ChildProcess | undefined;
  let ports: Record<string, number> = {};

  const control = (method: string, route: string, body?: unknown): Promise<unknown> =>
    new Promise((resolve, reject) => {
      const data = body === undefined ? "" : JSON.stringify(body);
      const request = http.request(
        { host: "127.0.0.1", port: ports.control, method, path: route, headers: { "Content-Length": Buffer.byteLength(data) } },
        (response) => {
          let text = "";
          response.setEncoding("utf8");
          response.on("data", (piece: string) => (text += piece));
          response.on("end", () => resolve(JSON.parse(text)));
        },
      );
      request.on("error", reject);
      request.end(data);
    });

  test.beforeAll(async () => {
    const script = path.resolve(__dirname, "../support/model_peer.py");
    const started = spawn("python3", [script], { stdio: ["ignore", "pipe", "inherit"] });
    child = started;
    const line = await new Promise<string>((resolve, reject) => {
      let seen = "";
      started.stdout!.setEncoding("utf8");
      started.stdout!.on("data", (piece: string) => {
        seen += piece;
        if (seen.includes("\n")) resolve(seen.trim());
      });
      started.on("exit", () => reject(new Error("model peer ended")));
    });
    ports = Object.fromEntries(line.split(";").map((item) => [item.split("=")[0], Number(item.split("=")[1])]));
  });

  test.afterAll(() => {
    child?.kill();
  });

  return () => {
    if (ports.http === undefined) throw new Error("model peer not running");
    return { httpPort: ports.http, control };
  };
}
