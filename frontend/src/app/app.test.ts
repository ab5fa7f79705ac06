import { describe, expect, it, vi } from "vitest";
import { printLogRecord, stripAnsi } from "./logMirror";
import { installContextMenuGuard } from "./contextMenuGuard";

describe("back-end log mirror", () => {
  it.each([
    [1, "log"],
    [2, "debug"],
    [3, "info"],
    [4, "warn"],
    [5, "error"],
  ] as const)("level %i prints with console.%s", (level, method) => {
    const out = { log: vi.fn(), debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
    printLogRecord({ level, message: "\u001b[33mWARN\u001b[0m careful" }, out);
    expect(out[method]).toHaveBeenCalledWith("WARN careful");
    expect(Object.values(out).filter((fn) => fn.mock.calls.length > 0)).toHaveLength(1);
  });

  it("rejects an unknown level", () => {
    expect(() => printLogRecord({ level: 9, message: "x" }, console)).toThrow("unknown log level 9");
  });

  it("strips both escape forms", () => {
    expect(stripAnsi("\u001b[1;31mred\u001b[0m \u009b2Kdone")).toBe("red done");
  });
});

describe("context-menu guard", () => {
  it("cancels the browser menu except inside the program's own triggers, until removed", () => {
    document.body.innerHTML = '<p id="plain">text</p><div data-app-context-menu-trigger="true"><span id="inner">icon</span></div>';
    const remove = installContextMenuGuard(document);
    const fire = (id: string) => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      document.getElementById(id)!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(fire("plain")).toBe(true);
    expect(fire("inner")).toBe(false);
    remove();
    expect(fire("plain")).toBe(false);
  });
});
