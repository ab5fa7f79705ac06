import { describe, expect, it } from "vitest";
import { installContextMenuGuard } from "./contextMenuGuard";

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
