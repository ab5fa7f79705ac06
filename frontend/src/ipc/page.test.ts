import { describe, expect, it, vi } from "vitest";
import { PAGE_COMMAND_EVENT, PAGE_NOTICE_EVENT } from "./events";
import { PageSession, startPageSession, type PageHost } from "./page";
import { WindowEvents, createWindowApi } from "./window";
import { connectedClient, flush, type FakeSocket } from "./testing/fake_socket";

const ORIGIN = "http://127.0.0.1:5123";
const TOKEN = "tok3n";

interface FakeHost extends PageHost {
  fire(type: "load" | "pagehide"): void;
  readonly replaced: string[];
  readyState: string;
}

function fakeHost(options: { pathname?: string; readyState?: string; top?: boolean } = {}): FakeHost {
  const pathname = options.pathname ?? `/w/${TOKEN}/index.html`;
  const listeners = new Map<string, Set<() => void>>();
  const replaced: string[] = [];
  const doc = { readyState: options.readyState ?? "loading" };
  return {
    location: { href: `${ORIGIN}${pathname}?page=settings`, origin: ORIGIN, pathname, replace: (url) => replaced.push(url) },
    document: doc,
    get readyState() {
      return doc.readyState;
    },
    set readyState(v: string) {
      doc.readyState = v;
    },
    isTopFrame: options.top ?? true,
    replaced,
    addEventListener(type, listener) {
      const set = listeners.get(type) ?? new Set();
      set.add(listener);
      listeners.set(type, set);
    },
    removeEventListener(type, listener) {
      listeners.get(type)?.delete(listener);
    },
    fire(type) {
      for (const l of [...(listeners.get(type) ?? [])]) l();
    },
  };
}

function startSession(options: { readyState?: string; top?: boolean; run?: (s: string) => void } = {}) {
  const { client, socket } = connectedClient();
  const host = fakeHost(options);
  const events = new WindowEvents();
  const session = new PageSession({
    channel: client,
    host,
    token: TOKEN,
    events,
    ...(options.run ? { run: options.run } : {}),
  });
  session.start();
  socket.open();
  const win = createWindowApi((cmd, args) => client.invoke(cmd, args), events);
  const command = (body: Record<string, unknown>) =>
    socket.deliverEvent(PAGE_COMMAND_EVENT, { token: TOKEN, load: session.load, ...body });
  return { client, socket, host, session, win, command };
}

function notices(socket: FakeSocket) {
  return socket
    .frames()
    .filter((f) => f.kind === "emit")
    .map((f) => {
      expect(f.event).toBe(PAGE_NOTICE_EVENT);
      expect(f.target).toBeUndefined(); // notices go to the back end, not to a window
      return f.payload as Record<string, unknown>;
    });
}

describe("page notices", () => {
  it("listens for commands before announcing the document, then reports finished once and unloading", async () => {
    const { socket, host, session } = startSession({ readyState: "loading" });
    expect(session.load).toMatch(/^[0-9a-f]{32}$/);
    expect(socket.frames()).toEqual([
      { kind: "listen", event: PAGE_COMMAND_EVENT },
      {
        kind: "emit",
        event: PAGE_NOTICE_EVENT,
        payload: { token: TOKEN, load: session.load, notice: "started", url: host.location.href },
      },
    ]);

    host.fire("load");
    host.fire("load"); // the load listener is gone after the first one
    host.fire("pagehide");
    await flush();
    expect(notices(socket).map((n) => [n.token, n.load, n.notice])).toEqual([
      [TOKEN, session.load, "started"],
      [TOKEN, session.load, "finished"],
      [TOKEN, session.load, "unloading"],
    ]);
  });

  it("reports finished right after started when the document has already loaded", () => {
    const { socket, host } = startSession({ readyState: "complete" });
    host.fire("load");
    expect(notices(socket).map((n) => n.notice)).toEqual(["started", "finished"]);
  });

  it("makes a different load id for every document", () => {
    const loads = new Set(Array.from({ length: 5 }, () => startSession().session.load));
    expect(loads.size).toBe(5);
  });

  it("reports close-request handling when the first handler arrives and the last one leaves", () => {
    const { socket, win } = startSession({ readyState: "complete" });
    const unA = win.onCloseRequested(() => {});
    const unB = win.onCloseRequested(() => {});
    unA();
    unA();
    unB();
    const closeNotices = notices(socket).filter((n) => n.notice === "close-requests");
    expect(closeNotices.map((n) => [n.token, n.handle])).toEqual([
      [TOKEN, true],
      [TOKEN, false],
    ]);
  });

  it("reports a close handler registered before the session started", () => {
    const { client, socket } = connectedClient();
    const events = new WindowEvents();
    events.onCloseRequested(() => {});
    new PageSession({ channel: client, host: fakeHost({ readyState: "complete" }), token: TOKEN, events }).start();
    socket.open();
    expect(notices(socket).map((n) => [n.notice, n.handle])).toEqual([
      ["started", undefined],
      ["finished", undefined],
      ["close-requests", true],
    ]);
  });
});

describe("startPageSession", () => {
  it.each([
    ["a window page in the top frame", `/w/${TOKEN}/index.html`, true, true],
    ["a window page inside a frame", `/w/${TOKEN}/index.html`, false, false],
    ["a page outside /w/<token>/", "/index.html", true, false],
    ["a bare /w/ address", "/w/", true, false],
  ])("on %s starts: %s", (_label, pathname, top, starts) => {
    const { client, socket } = connectedClient();
    const session = startPageSession({ channel: client, host: fakeHost({ pathname, top }), events: new WindowEvents() });
    socket.open();
    expect(session !== null).toBe(starts);
    expect(session?.token ?? null).toBe(starts ? TOKEN : null);
    expect(socket.frames().length > 0).toBe(starts);
  });
});

describe("page commands", () => {
  it.each([
    ["its own token and load", TOKEN, "own", true],
    ["its own token and a null load", TOKEN, null, true],
    ["another window's token", "other", "own", false],
    ["an older document's load", TOKEN, "0123456789abcdef0123456789abcdef", false],
    ["no token", undefined, "own", false],
    ["no load", TOKEN, undefined, false],
  ])("a command with %s is applied: %s", (_label, token, load, applied) => {
    const run = vi.fn();
    const { socket, session, host } = startSession({ run });
    const body = { kind: "eval", script: "x()", token, load: load === "own" ? session.load : load };
    socket.deliverEvent(PAGE_COMMAND_EVENT, body);
    socket.deliverEvent(PAGE_COMMAND_EVENT, { ...body, kind: "navigate", url: `${ORIGIN}/w/${TOKEN}/next.html` });
    expect(run.mock.calls).toEqual(applied ? [["x()"]] : []);
    expect(host.replaced).toEqual(applied ? [`${ORIGIN}/w/${TOKEN}/next.html`] : []);
  });

  it("runs init scripts in order in the global scope before the evals queued behind them, past a throwing one", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { command } = startSession();
    const g = globalThis as Record<string, unknown>;
    g.__order = [];
    try {
      command({
        kind: "init-scripts",
        scripts: ["var __initShared = 'from init'; __order.push('init 1');", "throw new Error('bad init')", "__order.push('init 3')"],
      });
      command({ kind: "eval", script: "__order.push('eval sees ' + __initShared)" });
      expect(g.__order).toEqual(["init 1", "init 3", "eval sees from init"]);
      expect(error).toHaveBeenCalledTimes(1);
    } finally {
      delete g.__order;
      delete g.__initShared;
    }
  });

  it("skips init scripts inside a frame but still runs evals", () => {
    const run = vi.fn();
    const { command } = startSession({ top: false, run });
    command({ kind: "init-scripts", scripts: ["a", "b"] });
    command({ kind: "eval", script: "c" });
    expect(run.mock.calls).toEqual([["c"]]);
  });

  it.each([
    [`${ORIGIN}/w/${TOKEN}/index.html?page=wallpaper`, true],
    [`${ORIGIN}/w/othertoken/`, true],
    [`${ORIGIN}/index.html`, false],
    ["http://example.com/w/tok/", false],
    [`${ORIGIN}.evil.test/w/${TOKEN}/`, false],
    ["javascript:alert(1)", false],
  ])("navigate to %s follows: %s", (url, follows) => {
    const { command, host } = startSession();
    command({ kind: "navigate", url });
    expect(host.replaced).toEqual(follows ? [url] : []);
  });

  it("hands window events to the listeners of that event only", () => {
    const { command, win } = startSession();
    const seen: unknown[] = [];
    const unResized = win.onResized((e) => seen.push(["resized", e.payload]));
    win.onMoved((e) => seen.push(["moved", e.payload]));
    win.onFocusChanged((e) => seen.push(["focus", e.payload.focused]));
    win.onScaleChanged((e) => seen.push(["scale", e.payload.scaleFactor]));
    win.onDestroyed((e) => seen.push([e.event]));

    command({ kind: "window-event", event: "resized", payload: { width: 800, height: 600 } });
    command({ kind: "window-event", event: "focus-changed", payload: { focused: false } });
    unResized();
    command({ kind: "window-event", event: "resized", payload: { width: 1, height: 1 } });
    command({ kind: "window-event", event: "moved", payload: { x: -5, y: 7 } });
    command({ kind: "window-event", event: "scale-changed", payload: { scaleFactor: 1.5, width: 10, height: 20 } });
    command({ kind: "window-event", event: "destroyed", payload: {} });
    expect(seen).toEqual([
      ["resized", { width: 800, height: 600 }],
      ["focus", false],
      ["moved", { x: -5, y: 7 }],
      ["scale", 1.5],
      ["destroyed"],
    ]);
  });

  type CloseCase = [string, Array<(e: { preventDefault(): void }) => void | Promise<void>>, boolean];
  it.each<CloseCase>([
    ["no handler prevents it", [() => {}, () => {}], true],
    ["the second handler prevents it", [() => {}, (e) => e.preventDefault()], false],
    [
      "an async handler prevents it after awaiting",
      [
        async (e) => {
          await flush();
          e.preventDefault();
        },
      ],
      false,
    ],
    [
      "a handler throws without preventing",
      [
        () => {
          throw new Error("handler bug");
        },
      ],
      true,
    ],
  ])("close-requested when %s destroys the window: %s", async (_label, handlers, destroys) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { command, socket, win } = startSession();
    const ran: number[] = [];
    handlers.forEach((h, i) =>
      win.onCloseRequested(async (e) => {
        ran.push(i);
        await h(e);
      }),
    );
    command({ kind: "window-event", event: "close-requested", payload: {} });
    await flush();
    await flush();
    expect(ran).toEqual(handlers.map((_, i) => i));
    expect(socket.invokes().map((c) => [c.cmd, c.args])).toEqual(destroys ? [["plugin:window|destroy", {}]] : []);
  });

  it("closes the socket on closed and sends nothing afterwards", async () => {
    const { command, socket, host, client } = startSession();
    const before = socket.frames().length;
    command({ kind: "closed" });
    expect(socket.closeCalls).toBe(1);
    host.fire("pagehide");
    await expect(client.invoke("plugin:window|title")).rejects.toThrow(/closed/);
    expect(socket.frames()).toHaveLength(before);
  });
});
