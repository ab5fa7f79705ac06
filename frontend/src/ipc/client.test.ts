import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CONNECTION_CLOSED_MESSAGE, IpcClient, ipcSocketUrl, type ReconnectOptions } from "./client";
import { FakeSocket } from "./testing/fake_socket";

function setup() {
  const sockets: FakeSocket[] = [];
  const client = new IpcClient(() => {
    const s = new FakeSocket();
    sockets.push(s);
    return s;
  });
  const socket = () => {
    expect(sockets).toHaveLength(1);
    return sockets[0]!;
  };
  return { client, sockets, socket };
}

// Lets promise callbacks run.
const flush = () => new Promise<void>((r) => setTimeout(r, 0));

describe("IpcClient invoke", () => {
  it("queues calls made before the socket opens and sends them in call order with unique ids", async () => {
    const { client, sockets, socket } = setup();
    expect(sockets).toHaveLength(0); // nothing is opened until first use

    const a = client.invoke("first", { x: 1 });
    const b = client.invoke("second");
    void client.emit("ping", { n: 2 });
    const c = client.invoke("third", { nested: { ok: true } });
    expect(socket().sent).toEqual([]);

    socket().open();
    const frames = socket().frames();
    expect(frames).toEqual([
      { kind: "invoke", id: frames[0]!.id, cmd: "first", args: { x: 1 } },
      { kind: "invoke", id: frames[1]!.id, cmd: "second", args: {} },
      { kind: "emit", event: "ping", payload: { n: 2 } },
      { kind: "invoke", id: frames[3]!.id, cmd: "third", args: { nested: { ok: true } } },
    ]);
    const ids = [frames[0]!.id, frames[1]!.id, frames[3]!.id] as number[];
    for (const id of ids) expect(Number.isInteger(id) && id > 0).toBe(true);
    expect(new Set(ids).size).toBe(3);

    // Responses may come back in any order; each resolves its own call.
    socket().deliver({ kind: "response", id: ids[2], ok: true, value: "three" });
    socket().deliver({ kind: "response", id: ids[0], ok: true, value: { one: 1 } });
    socket().deliver({ kind: "response", id: ids[1], ok: true, value: null });
    await expect(a).resolves.toEqual({ one: 1 });
    await expect(b).resolves.toBeNull();
    await expect(c).resolves.toBe("three");
  });

  it("sends immediately once open and keeps ids unique across many calls", () => {
    const { client, socket } = setup();
    void client.invoke("warmup");
    socket().open();
    for (let i = 0; i < 20; i++) void client.invoke("n", { i });
    const ids = socket().frames().map((f) => f.id);
    expect(ids).toHaveLength(21);
    expect(new Set(ids).size).toBe(21);
    expect(socket().frames().map((f) => (f.args as { i?: number }).i)).toEqual([
      undefined,
      ...Array.from({ length: 20 }, (_, i) => i),
    ]);
  });

  it.each([
    ["a plain string", "Layout key cannot be empty"],
    ["an object", { code: 7, message: "nope" }],
    ["null", null],
  ])("rejects with the error value itself when it is %s", async (_label, error) => {
    const { client, socket } = setup();
    const p = client.invoke("x");
    socket().open();
    socket().deliver({ kind: "response", id: socket().frames()[0]!.id, ok: false, error });
    const reason = await p.then(
      () => "resolved",
      (e: unknown) => e,
    );
    expect(reason).toStrictEqual(error);
    expect(reason instanceof Error).toBe(false);
  });

  it("rejects queued and in-flight calls with the closed-connection error when the socket drops", async () => {
    const { client, socket } = setup();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const queued = client.invoke("queued");
    const queuedEmit = client.emit("e");
    socket().serverClose();
    await expect(queued).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);
    await expect(queuedEmit).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);

    const { client: c2, socket: s2 } = setup();
    const inFlight = c2.invoke("in-flight");
    s2().open();
    s2().serverClose();
    await expect(inFlight).rejects.toBeInstanceOf(Error);
    await expect(inFlight).rejects.toThrow(/connection to the back end is closed/);
    // A late answer on the lost socket settles nothing twice and is not taken for a later call.
    s2().deliver({ kind: "response", id: s2().frames()[0]!.id, ok: true, value: "late" });
    expect(s2().frames().map((f) => f.cmd ?? f.event)).toEqual(["in-flight"]);
  });

  it("ignores a late response to a call that already settled and malformed frames", async () => {
    const { client, socket } = setup();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const p = client.invoke<number>("x");
    socket().open();
    const id = socket().frames()[0]!.id;
    socket().deliver("not json");
    socket().deliver({ kind: "response", id: 9999, ok: true, value: 1 });
    socket().deliver({ kind: "response", id, ok: true, value: 42 });
    socket().deliver({ kind: "response", id, ok: false, error: "too late" });
    await expect(p).resolves.toBe(42);
    expect(warn).toHaveBeenCalled();
  });

  it("rejects when the socket cannot be created at all", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const client = new IpcClient(() => {
      throw new Error("no token");
    });
    await expect(client.invoke("x")).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);
  });
});

describe("IpcClient emit", () => {
  it.each([
    ["emit with payload", (c: IpcClient) => c.emit("a", [1, 2]), { kind: "emit", event: "a", payload: [1, 2] }],
    ["emit without payload", (c: IpcClient) => c.emit("b"), { kind: "emit", event: "b", payload: null }],
    [
      "emitTo a window",
      (c: IpcClient) => c.emitTo("settings", "c", { k: "v" }),
      { kind: "emit", event: "c", payload: { k: "v" }, target: "settings" },
    ],
  ])("%s", async (_label, call, expected) => {
    const { client, socket } = setup();
    let settled = false;
    const p = call(client).then(() => {
      settled = true;
    });
    await flush();
    expect(settled).toBe(false); // still queued
    socket().open();
    await p;
    expect(socket().frames()).toEqual([expected]);
  });
});

describe("IpcClient listen", () => {
  it("sends listen for the first handler only and unlisten when the last one goes", async () => {
    const { client, socket } = setup();
    const first = client.listen("tick", () => {});
    socket().open();
    const unA = await first;
    const unB = await client.listen("tick", () => {});
    const unOther = await client.listen("other", () => {});
    expect(socket().frames()).toEqual([
      { kind: "listen", event: "tick" },
      { kind: "listen", event: "other" },
    ]);

    unA();
    unA(); // a second call must not remove someone else's handler
    expect(socket().frames()).toHaveLength(2);
    unB();
    expect(socket().frames().slice(2)).toEqual([{ kind: "unlisten", event: "tick" }]);

    // Listening again after everyone left re-subscribes.
    await client.listen("tick", () => {});
    unOther();
    expect(socket().frames().slice(3)).toEqual([
      { kind: "listen", event: "tick" },
      { kind: "unlisten", event: "other" },
    ]);
  });

  it("dispatches events to every handler of that event only, with event name and payload", async () => {
    const { client, socket } = setup();
    const seen: Array<[string, unknown]> = [];
    const p1 = client.listen<{ n: number }>("tick", (e) => seen.push(["h1", e]));
    const p2 = client.listen("tick", (e) => seen.push(["h2", e]));
    const p3 = client.listen("tock", (e) => seen.push(["h3", e]));
    socket().open();
    const [, un2] = await Promise.all([p1, p2, p3]);

    socket().deliver({ kind: "event", event: "tick", payload: { n: 1 } });
    socket().deliver({ kind: "event", event: "unheard", payload: 0 });
    un2();
    socket().deliver({ kind: "event", event: "tick", payload: { n: 2 } });
    socket().deliver({ kind: "event", event: "tock", payload: "x" });

    expect(seen).toEqual([
      ["h1", { event: "tick", payload: { n: 1 } }],
      ["h2", { event: "tick", payload: { n: 1 } }],
      ["h1", { event: "tick", payload: { n: 2 } }],
      ["h3", { event: "tock", payload: "x" }],
    ]);
  });

  it("keeps the same function registered twice as two independent handlers", async () => {
    const { client, socket } = setup();
    const handler = vi.fn();
    const pa = client.listen("e", handler);
    socket().open();
    const unA = await pa;
    await client.listen("e", handler);
    socket().deliver({ kind: "event", event: "e", payload: 1 });
    expect(handler).toHaveBeenCalledTimes(2);
    unA();
    socket().deliver({ kind: "event", event: "e", payload: 2 });
    expect(handler).toHaveBeenCalledTimes(3);
    expect(socket().frames().filter((f) => f.kind === "unlisten")).toEqual([]);
  });

  it("survives a throwing handler and a handler that unlistens during dispatch", async () => {
    const { client, socket } = setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const calls: string[] = [];
    const p = client.listen("e", () => {
      calls.push("thrower");
      throw new Error("boom");
    });
    socket().open();
    await p;
    let unSelf: () => void = () => {};
    unSelf = await client.listen("e", () => {
      calls.push("once");
      unSelf();
    });
    await client.listen("e", () => calls.push("last"));

    socket().deliver({ kind: "event", event: "e", payload: null });
    socket().deliver({ kind: "event", event: "e", payload: null });
    expect(calls).toEqual(["thrower", "once", "last", "thrower", "last"]);
    expect(error).toHaveBeenCalledTimes(2);
  });

  it("does not send unlisten on a closed socket", async () => {
    const { client, socket } = setup();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const p = client.listen("e", () => {});
    socket().open();
    const un = await p;
    socket().serverClose();
    expect(() => un()).not.toThrow();
    expect(socket().frames()).toEqual([{ kind: "listen", event: "e" }]);
  });
});

describe("IpcClient after a dropped socket", () => {
  let warn: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function reconnecting(options: Partial<ReconnectOptions> = {}) {
    const sockets: FakeSocket[] = [];
    const onReconnected = vi.fn();
    const client = new IpcClient(
      () => {
        const s = new FakeSocket();
        sockets.push(s);
        return s;
      },
      undefined,
      { firstDelayMs: 250, maxDelayMs: 5000, onReconnected, ...options },
    );
    return { client, sockets, onReconnected };
  }

  it("answers the next call on a new socket after one in flight was rejected", async () => {
    const { client, sockets } = reconnecting();
    const lost = client.invoke("lost");
    sockets[0]!.open();
    sockets[0]!.serverClose();
    await expect(lost).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);
    expect(sockets).toHaveLength(1); // no handler: nothing reconnects until a call

    const next = client.invoke<string>("next", { n: 1 });
    expect(sockets).toHaveLength(2);
    sockets[1]!.open();
    expect(sockets[1]!.invokes().map((f) => [f.cmd, f.args])).toEqual([["next", { n: 1 }]]);
    sockets[1]!.respond("next", "answered");
    await expect(next).resolves.toBe("answered");
    // The first socket saw nothing after it was lost.
    expect(sockets[0]!.frames().map((f) => f.cmd)).toEqual(["lost"]);
  });

  it("listens again on the new socket, in registration order, before the calls queued on it", async () => {
    const { client, sockets } = reconnecting();
    const seen: Array<[string, unknown]> = [];
    const pa = client.listen("a", (e) => seen.push(["a1", e.payload]));
    sockets[0]!.open();
    await pa;
    await client.listen("a", (e) => seen.push(["a2", e.payload]));
    await client.listen("b", (e) => seen.push(["b", e.payload]));
    const unGone = await client.listen("gone", () => seen.push(["gone", null]));
    unGone();
    sockets[0]!.fail();

    const call = client.invoke("queued-call");
    const newListen = client.listen("c", (e) => seen.push(["c", e.payload]));
    expect(sockets).toHaveLength(2);
    expect(sockets[1]!.sent).toEqual([]);
    sockets[1]!.open();
    expect(sockets[1]!.frames().map((f) => [f.kind, f.event ?? f.cmd])).toEqual([
      ["listen", "a"],
      ["listen", "b"],
      ["invoke", "queued-call"],
      ["listen", "c"],
    ]);
    await newListen;

    sockets[0]!.deliverEvent("a", "stale"); // the lost socket no longer speaks for the page
    sockets[1]!.deliverEvent("a", 1);
    sockets[1]!.deliverEvent("b", 2);
    sockets[1]!.deliverEvent("c", 3);
    expect(seen).toEqual([
      ["a1", 1],
      ["a2", 1],
      ["b", 2],
      ["c", 3],
    ]);
    sockets[1]!.respond("queued-call", true);
    await expect(call).resolves.toBe(true);
  });

  it("reconnects by itself with a doubling delay while a handler is registered, and logs it once", async () => {
    const { client, sockets, onReconnected } = reconnecting();
    const heard: unknown[] = [];
    const p = client.listen("tick", (e) => heard.push(e.payload));
    sockets[0]!.open();
    await p;
    sockets[0]!.serverClose();

    // Each attempt fails before it opens; the delay doubles up to the ceiling.
    for (const delay of [250, 500, 1000, 2000, 4000, 5000, 5000]) {
      const before = sockets.length;
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(sockets).toHaveLength(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(sockets).toHaveLength(before + 1);
      sockets.at(-1)!.fail();
    }
    expect(onReconnected).not.toHaveBeenCalled();

    await vi.advanceTimersByTimeAsync(5000);
    const back = sockets.at(-1)!;
    back.open();
    expect(back.frames()).toEqual([{ kind: "listen", event: "tick" }]);
    back.deliverEvent("tick", "after");
    expect(heard).toEqual(["after"]);
    expect(onReconnected).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledTimes(1);

    // A socket that opened starts the delays over.
    back.serverClose();
    await vi.advanceTimersByTimeAsync(249);
    expect(sockets.at(-1)).toBe(back);
    await vi.advanceTimersByTimeAsync(1);
    expect(sockets.at(-1)).not.toBe(back);
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it("does not reconnect by itself once no handler is left, and a call during the delay connects at once", async () => {
    const { client, sockets } = reconnecting();
    const p = client.listen("tick", () => {});
    sockets[0]!.open();
    const un = await p;
    sockets[0]!.serverClose();
    un();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets).toHaveLength(1);

    const again = client.listen("tick", () => {});
    expect(sockets).toHaveLength(2);
    sockets[1]!.open();
    await again;
    expect(sockets[1]!.frames()).toEqual([{ kind: "listen", event: "tick" }]); // once, not twice
    sockets[1]!.serverClose();
    void client.invoke("now").catch(() => {});
    expect(sockets).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets).toHaveLength(3); // the pending retry gave way to the call's socket
  });

  it("stays closed after close(): nothing reconnects and every later call rejects", async () => {
    const { client, sockets } = reconnecting();
    const p = client.listen("tick", () => {});
    sockets[0]!.open();
    await p;
    sockets[0]!.serverClose();
    await vi.advanceTimersByTimeAsync(250);
    expect(sockets).toHaveLength(2);
    const inFlight = client.invoke("in-flight");
    client.close();
    expect(sockets[1]!.closeCalls).toBe(1);
    await expect(inFlight).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);
    sockets[1]!.open(); // a socket that opens after close() carries nothing

    await expect(client.invoke("later")).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);
    await expect(client.emitTo("main", "later")).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);
    await expect(client.listen("later", () => {})).rejects.toThrow(CONNECTION_CLOSED_MESSAGE);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets).toHaveLength(2);
    expect(sockets[1]!.sent).toEqual([]);
  });
});

describe("ipcSocketUrl", () => {
  it.each([
    ["http:", "127.0.0.1:5123", "/w/abc123/index.html", "ws://127.0.0.1:5123/w/abc123/ipc"],
    ["https:", "127.0.0.1:443", "/w/Tok-_en/index.html", "wss://127.0.0.1:443/w/Tok-_en/ipc"],
    ["http:", "localhost:80", "/w/t/", "ws://localhost:80/w/t/ipc"],
  ])("%s//%s%s -> %s", (protocol, host, pathname, expected) => {
    expect(ipcSocketUrl({ protocol, host, pathname })).toBe(expected);
  });

  it.each(["/index.html", "/w/", "/x/w/abc/index.html", "/w/abc"])("refuses %s", (pathname) => {
    expect(() => ipcSocketUrl({ protocol: "http:", host: "h", pathname })).toThrow(/no \/w\/<token>\//);
  });
});
