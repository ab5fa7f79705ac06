// @vitest-environment node
import { describe, expect, it } from "vitest";
import { STORE_CHANGE_EVENT } from "./events";
import { loadStore, type Store, type StoreOptions } from "./store";
import { connectedClient, flush } from "./testing/fake_socket";

async function openStore(path = "settings.json", rid = 7) {
  const { client, socket } = connectedClient();
  const loading = loadStore(client, path);
  socket.open();
  socket.respond("plugin:store|load", rid);
  const store = await loading;
  return { store, socket };
}

describe("loadStore", () => {
  it.each<[string, StoreOptions | undefined, Record<string, unknown>]>([
    ["without options", undefined, { path: "layout.json" }],
    [
      "with options",
      { defaults: { columns: 6 }, autoSave: 250 },
      { path: "layout.json", options: { defaults: { columns: 6 }, autoSave: 250 } },
    ],
  ])("%s sends load and keeps the resource id", async (_label, options, args) => {
    const { client, socket } = connectedClient();
    const loading = loadStore(client, "layout.json", options);
    socket.open();
    expect(socket.invokes().map((c) => [c.cmd, c.args])).toEqual([["plugin:store|load", args]]);
    socket.respond("plugin:store|load", 42);
    const store = await loading;
    expect([store.path, store.rid]).toEqual(["layout.json", 42]);
  });
});

describe("Store commands", () => {
  it.each<[string, unknown, unknown]>([
    ["an existing value", ["dark", true], "dark"],
    ["an existing null", [null, true], null],
    ["an existing object", [{ a: [1, 2] }, true], { a: [1, 2] }],
    ["a missing key", [null, false], undefined],
  ])("get unwraps %s", async (_label, answer, expected) => {
    const { store, socket } = await openStore();
    const value = store.get("theme");
    expect(socket.invokes().at(-1)!.args).toEqual({ rid: 7, key: "theme" });
    socket.respond("plugin:store|get", answer);
    await expect(value).resolves.toStrictEqual(expected);
  });

  type Case = [string, (s: Store) => Promise<unknown>, Record<string, unknown>, unknown, unknown];
  it.each<Case>([
    ["set", (s) => s.set("theme", { mode: "dark" }), { key: "theme", value: { mode: "dark" } }, null, undefined],
    ["has", (s) => s.has("theme"), { key: "theme" }, true, true],
    ["delete", (s) => s.delete("theme"), { key: "theme" }, false, false],
    ["clear", (s) => s.clear(), {}, null, undefined],
    ["reset", (s) => s.reset(), {}, null, undefined],
    ["keys", (s) => s.keys(), {}, ["a", "b"], ["a", "b"]],
    ["values", (s) => s.values(), {}, [1, "x"], [1, "x"]],
    ["entries", (s) => s.entries(), {}, [["a", 1]], [["a", 1]]],
    ["length", (s) => s.length(), {}, 3, 3],
    ["reload", (s) => s.reload(), {}, null, undefined],
    ["save", (s) => s.save(), {}, null, undefined],
  ])("%s", async (command, call, args, answer, expected) => {
    const { store, socket } = await openStore("a/b.json", 9);
    const result = call(store);
    const sent = socket.invokes().at(-1)!;
    expect([sent.cmd, sent.args]).toEqual([`plugin:store|${command}`, { ...args, rid: 9 }]);
    socket.respond(`plugin:store|${command}`, answer);
    await expect(result).resolves.toStrictEqual(expected);
  });
});

describe("Store change events", () => {
  const change = (path: string, key: string, value: unknown, exists = true) => ({
    path,
    resourceId: 1,
    key,
    value,
    exists,
  });

  it("onChange hears only changes to its own path, with undefined for removed keys", async () => {
    const { store, socket } = await openStore("settings.json");
    const seen: unknown[] = [];
    const listening = store.onChange((key, value) => seen.push([key, value]));
    await flush();
    const unlisten = await listening;
    expect(socket.frames().filter((f) => f.kind === "listen")).toEqual([{ kind: "listen", event: STORE_CHANGE_EVENT }]);

    socket.deliverEvent(STORE_CHANGE_EVENT, change("settings.json", "theme", "dark"));
    socket.deliverEvent(STORE_CHANGE_EVENT, change("layout.json", "theme", "light"));
    socket.deliverEvent(STORE_CHANGE_EVENT, change("settings.json.bak", "theme", "light"));
    socket.deliverEvent(STORE_CHANGE_EVENT, change("settings.json", "theme", null, false));
    unlisten();
    socket.deliverEvent(STORE_CHANGE_EVENT, change("settings.json", "late", 1));
    expect(seen).toEqual([
      ["theme", "dark"],
      ["theme", undefined],
    ]);
  });

  it("onKeyChange hears only its key of its own store", async () => {
    const { store, socket } = await openStore("settings.json");
    const seen: unknown[] = [];
    await store.onKeyChange<number>("columns", (value) => seen.push(value));
    socket.deliverEvent(STORE_CHANGE_EVENT, change("settings.json", "columns", 6));
    socket.deliverEvent(STORE_CHANGE_EVENT, change("settings.json", "rows", 4));
    socket.deliverEvent(STORE_CHANGE_EVENT, change("other.json", "columns", 8));
    socket.deliverEvent(STORE_CHANGE_EVENT, change("settings.json", "columns", null, false));
    expect(seen).toEqual([6, undefined]);
  });
});
