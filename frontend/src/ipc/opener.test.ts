// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createOpener } from "./opener";
import { connectedClient } from "./testing/fake_socket";

describe("openUrl", () => {
  it("sends the address and settles with the back end's answer", async () => {
    const { client, socket } = connectedClient();
    const { openUrl } = createOpener((cmd, args) => client.invoke(cmd, args));
    const opened = openUrl("https://example.com/?q=1");
    const refused = openUrl("file:///C:/Windows/notepad.exe");
    socket.open();
    const [first, second] = socket.invokes();
    expect([first!.cmd, first!.args]).toEqual(["plugin:opener|open_url", { url: "https://example.com/?q=1" }]);
    expect(second!.args).toEqual({ url: "file:///C:/Windows/notepad.exe" });

    socket.deliver({ kind: "response", id: first!.id, ok: true, value: null });
    const message = "Failed to open URL `file:///C:/Windows/notepad.exe`: the address is not allowed by the opener's URL scope";
    socket.deliver({ kind: "response", id: second!.id, ok: false, error: message });
    await expect(opened).resolves.toBeUndefined();
    await expect(refused).rejects.toBe(message);
  });
});
