// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { dropPagedLayoutAhead, readPagedLayoutAhead, takePagedLayoutAhead } = await import("./layoutAhead");

const stored = JSON.stringify({ version: 9, items: [{ type: "icon", key: "a" }], slots: ["a"], dockKeys: [] });

describe("the paged layout read ahead", () => {
  it.each([
    { name: "serves one hydration under its own reset token", token: 0, served: true },
    { name: "is not served after a reset, which may have written the layout anew", token: 1, served: false },
  ])("$name", async ({ token, served }) => {
    ipc.handlers.set("get_layout_payload", () => stored);
    readPagedLayoutAhead(0);
    const read = takePagedLayoutAhead(token);
    if (served) {
      const answer = await read;
      expect(answer?.readable && answer.layout?.slots).toEqual(["a"]);
    }
    else expect(read).toBeNull();
    // Taken or refused, it is gone: a later hydration reads afresh.
    expect(takePagedLayoutAhead(0)).toBeNull();
  });

  it("is gone once dropped", () => {
    ipc.handlers.set("get_layout_payload", () => stored);
    readPagedLayoutAhead(0);
    dropPagedLayoutAhead();
    expect(takePagedLayoutAhead(0)).toBeNull();
  });
});
