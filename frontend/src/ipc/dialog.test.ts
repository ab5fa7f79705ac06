// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createDialogs } from "./dialog";
import { connectedClient } from "./testing/fake_socket";

function setup() {
  const { client, socket } = connectedClient();
  const dialogs = createDialogs((cmd, args) => client.invoke(cmd, args));
  // The socket opens with the first call, so each test opens it after calling.
  return { dialogs, socket };
}

describe("dialog open", () => {
  it("sends the options, leaving out undefined ones", () => {
    const { dialogs, socket } = setup();
    void dialogs.open({ title: "选择目录", directory: true, defaultPath: undefined });
    void dialogs.open({ multiple: true, filters: [{ name: "图标文件", extensions: ["ico", "png", "exe"] }] });
    void dialogs.open();
    socket.open();
    expect(socket.invokes().map((c) => [c.cmd, c.args])).toEqual([
      ["plugin:dialog|open", { options: { title: "选择目录", directory: true } }],
      [
        "plugin:dialog|open",
        { options: { multiple: true, filters: [{ name: "图标文件", extensions: ["ico", "png", "exe"] }] } },
      ],
      ["plugin:dialog|open", { options: {} }],
    ]);
  });

  it.each<[string, unknown]>([
    ["cancelled", null],
    ["one path", "C:\\Users\\me\\Desktop"],
    ["several paths", ["C:\\a.ico", "C:\\b.png"]],
  ])("resolves with the back end's answer when %s", async (_label, value) => {
    const { dialogs, socket } = setup();
    const picked = dialogs.open({ multiple: Array.isArray(value) });
    socket.open();
    socket.respond("plugin:dialog|open", value);
    await expect(picked).resolves.toEqual(value);
  });

  it("rejects with the back end's error text", async () => {
    const { dialogs, socket } = setup();
    const picked = dialogs.open({ filters: [{ name: "x", extensions: ["png;*.exe"] }] });
    socket.open();
    const error = "invalid args `options.filters[0].extensions` for command `open`: expected file name endings";
    socket.deliver({ kind: "response", id: socket.invokes()[0]!.id, ok: false, error });
    await expect(picked).rejects.toBe(error);
  });
});
