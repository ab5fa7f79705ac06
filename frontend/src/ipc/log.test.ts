// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createLogger, type LogLevelName } from "./log";
import { connectedClient } from "./testing/fake_socket";

describe("log", () => {
  it.each<[LogLevelName, number]>([
    ["trace", 1],
    ["debug", 2],
    ["info", 3],
    ["warn", 4],
    ["error", 5],
  ])("%s sends level %i, with a location only when given", async (name, level) => {
    const { client, socket } = connectedClient();
    const log = createLogger((cmd, args) => client.invoke(cmd, args));
    const plain = log[name]("tile moved");
    const located = log[name]("drop failed", { location: "Grid.tsx:42" });
    socket.open();
    expect(socket.invokes().map((c) => [c.cmd, c.args])).toEqual([
      ["plugin:log|log", { level, message: "tile moved" }],
      ["plugin:log|log", { level, message: "drop failed", location: "Grid.tsx:42" }],
    ]);
    for (const call of socket.invokes()) socket.deliver({ kind: "response", id: call.id, ok: true, value: null });
    await expect(Promise.all([plain, located])).resolves.toEqual([undefined, undefined]);
  });
});
