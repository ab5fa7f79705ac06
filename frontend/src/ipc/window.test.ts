import { describe, expect, it } from "vitest";
import { WindowEvents, createWindowApi, type PinnacoveWindow } from "./window";
import { connectedClient } from "./testing/fake_socket";

function setup() {
  const { client, socket } = connectedClient();
  const win = createWindowApi((cmd, args) => client.invoke(cmd, args), new WindowEvents());
  return { win, socket };
}

type Call = [string, (w: PinnacoveWindow) => Promise<unknown>, string, Record<string, unknown>, unknown, unknown];

// [label, call, command, arguments sent, back end's answer, what the caller gets]
const calls: Call[] = [
  ["show", (w) => w.show(), "show", {}, null, undefined],
  ["hide", (w) => w.hide(), "hide", {}, null, undefined],
  ["close", (w) => w.close(), "close", {}, null, undefined],
  ["destroy", (w) => w.destroy(), "destroy", {}, null, undefined],
  ["setFocus", (w) => w.setFocus(), "set_focus", {}, null, undefined],
  ["startDragging", (w) => w.startDragging(), "start_dragging", {}, null, undefined],
  ["minimize", (w) => w.minimize(), "minimize", {}, null, undefined],
  ["unminimize", (w) => w.unminimize(), "unminimize", {}, null, undefined],
  ["maximize", (w) => w.maximize(), "maximize", {}, null, undefined],
  ["unmaximize", (w) => w.unmaximize(), "unmaximize", {}, null, undefined],
  ["toggleMaximize", (w) => w.toggleMaximize(), "toggle_maximize", {}, null, undefined],
  ["isVisible", (w) => w.isVisible(), "is_visible", {}, true, true],
  ["isFocused", (w) => w.isFocused(), "is_focused", {}, false, false],
  ["isMinimized", (w) => w.isMinimized(), "is_minimized", {}, true, true],
  ["isMaximized", (w) => w.isMaximized(), "is_maximized", {}, false, false],
  ["isFullscreen", (w) => w.isFullscreen(), "is_fullscreen", {}, true, true],
  ["innerSize", (w) => w.innerSize(), "inner_size", {}, { width: 800, height: 600 }, { width: 800, height: 600 }],
  ["outerSize", (w) => w.outerSize(), "outer_size", {}, { width: 816, height: 639 }, { width: 816, height: 639 }],
  ["innerPosition", (w) => w.innerPosition(), "inner_position", {}, { x: 8, y: 31 }, { x: 8, y: 31 }],
  ["outerPosition", (w) => w.outerPosition(), "outer_position", {}, { x: -1920, y: 0 }, { x: -1920, y: 0 }],
  ["scaleFactor", (w) => w.scaleFactor(), "scale_factor", {}, 1.25, 1.25],
  ["currentMonitor", (w) => w.currentMonitor(), "current_monitor", {}, null, null],
  [
    "primaryMonitor",
    (w) => w.primaryMonitor(),
    "primary_monitor",
    {},
    { name: "\\\\.\\DISPLAY1", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, workArea: {}, scaleFactor: 1 },
    { name: "\\\\.\\DISPLAY1", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, workArea: {}, scaleFactor: 1 },
  ],
  ["title", (w) => w.title(), "title", {}, "Settings", "Settings"],
  ["setTitle", (w) => w.setTitle("Wallpaper"), "set_title", { title: "Wallpaper" }, null, undefined],
  ["setSize default unit", (w) => w.setSize(640, 480), "set_size", { width: 640, height: 480 }, null, undefined],
  [
    "setSize physical",
    (w) => w.setSize(1280, 960, "physical"),
    "set_size",
    { width: 1280, height: 960, unit: "physical" },
    null,
    undefined,
  ],
  ["setPosition default unit", (w) => w.setPosition(10, -20), "set_position", { x: 10, y: -20 }, null, undefined],
  [
    "setPosition logical",
    (w) => w.setPosition(3, 4, "logical"),
    "set_position",
    { x: 3, y: 4, unit: "logical" },
    null,
    undefined,
  ],
  ["setFullscreen", (w) => w.setFullscreen(true), "set_fullscreen", { fullscreen: true }, null, undefined],
];

describe("getCurrentWindow calls", () => {
  it.each(calls)("%s", async (_label, call, command, args, answer, expected) => {
    const { win, socket } = setup();
    const result = call(win);
    socket.open();
    expect(socket.invokes().map((c) => [c.cmd, c.args])).toEqual([[`plugin:window|${command}`, args]]);
    socket.respond(`plugin:window|${command}`, answer);
    await expect(result).resolves.toStrictEqual(expected);
  });

  it("passes the back end's refusal through", async () => {
    const { win, socket } = setup();
    const result = win.startDragging();
    socket.open();
    const [call] = socket.invokes();
    socket.deliver({ kind: "response", id: call!.id, ok: false, error: "the primary mouse button is not down" });
    await expect(result).rejects.toBe("the primary mouse button is not down");
  });
});
