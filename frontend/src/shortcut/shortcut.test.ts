import { describe, expect, it, vi } from "vitest";
import { canonicalShortcut, isMainKeyCode, keyName, recordShortcut, shortcutDisplayParts, shortcutInputForm } from "./shortcut";
import { saveShortcut } from "./saveShortcut";

describe("shortcut text forms", () => {
  it.each([
    ["  ctrl  +  space ", "ctrl+space", "Ctrl+Space", "Ctrl + Space"],
    ["Ctrl+KeyK", "Ctrl+KeyK", "Ctrl+K", "Ctrl + K"],
    ["control+option+shift+Digit1", "control+option+shift+Digit1", "Ctrl+Alt+Shift+1", "Ctrl + Alt + Shift + 1"],
    ["CmdOrCtrl+Numpad5", "CmdOrCtrl+Numpad5", "Ctrl+Num 5", "Ctrl + Num 5"],
    ["cmd+f12", "cmd+f12", "Super+F12", "Super + F12"],
    ["Alt+ArrowUp", "Alt+ArrowUp", "Alt+Up", "Alt + Up"],
    ["Shift+PageDown", "Shift+PageDown", "Shift+Page Down", "Shift + Page Down"],
    ["Ctrl+Backslash", "Ctrl+Backslash", "Ctrl+\\", "Ctrl + \\"],
    ["Ctrl+Escape", "Ctrl+Escape", "Ctrl+Esc", "Ctrl + Esc"],
    ["alt+ + +x", "alt+++x", "Alt+X", "Alt + X"],
    ["ctrl  alt", "ctrl alt", "Ctrl  alt", "Ctrl  alt"],
  ])("%j: input %j, canonical %j, display %j", (text, input, canonical, display) => {
    expect(shortcutInputForm(text)).toBe(input);
    expect(canonicalShortcut(text)).toBe(canonical);
    expect(shortcutDisplayParts(text)).toBe(display);
  });

  it("has no display form without keys", () => {
    expect(canonicalShortcut(" + ")).toBe("");
    expect(shortcutDisplayParts("")).toBeNull();
  });

  it.each([
    ["KeyA", "A"],
    ["F1", "F1"],
    ["f5", "F5"],
    ["Quote", "'"],
    ["ContextMenu", "Menu"],
    ["home", "Home"],
  ])("key name of %j is %j", (part, name) => {
    expect(keyName(part)).toBe(name);
  });
});

describe("recording", () => {
  const press = (code: string, mods: Partial<{ ctrlKey: boolean; altKey: boolean; shiftKey: boolean }> = {}) =>
    recordShortcut({ code, ctrlKey: false, altKey: false, shiftKey: false, ...mods });

  it("records held modifiers in a fixed order with the key code", () => {
    expect(press("KeyK", { ctrlKey: true })).toEqual({ ok: true, shortcut: "Ctrl+KeyK" });
    expect(press("F1", { shiftKey: true, altKey: true, ctrlKey: true })).toEqual({ ok: true, shortcut: "Ctrl+Alt+Shift+F1" });
    expect(shortcutDisplayParts("Ctrl+KeyK")).toBe("Ctrl + K");
  });

  it.each([
    ["KeyK", {}, "modifier"],
    ["ShiftLeft", { shiftKey: true }, "main-key"],
    ["ControlRight", { ctrlKey: true }, "main-key"],
    ["MetaLeft", { altKey: true }, "main-key"],
    ["IntlBackslash", { ctrlKey: true }, "main-key"],
  ] as const)("refuses %s with %j: %s", (code, mods, error) => {
    expect(press(code, mods)).toEqual({ ok: false, error });
  });

  it("knows main keys", () => {
    expect(["Space", "Digit0", "Numpad9", "F24", "Tab"].every(isMainKeyCode)).toBe(true);
    expect(["F25", "Fn", "AltLeft"].some(isMainKeyCode)).toBe(false);
  });
});

describe("saving", () => {
  it("sends the input form as typed and stores what the back end answers", async () => {
    const register = vi.fn(async (s: string) => `${s}!`);
    const writeSetting = vi.fn(async () => {});
    expect(await saveShortcut("  Ctrl +  alt + k ", "Ctrl+Space", { register, writeSetting })).toEqual({ ok: true, shortcut: "Ctrl+alt+k!" });
    expect(register).toHaveBeenCalledWith("Ctrl+alt+k");
    expect(writeSetting).toHaveBeenCalledWith("Ctrl+alt+k!");
  });

  it("refuses an empty shortcut without calling the back end", async () => {
    const register = vi.fn(async (s: string) => s);
    const result = await saveShortcut("   ", "Ctrl+Space", { register, writeSetting: async () => {} });
    expect(result.ok).toBe(false);
    expect(register).not.toHaveBeenCalled();
  });

  it("registers the old shortcut again when the setting cannot be written", async () => {
    const register = vi.fn(async (s: string) => s);
    const result = await saveShortcut("Alt+K", "Ctrl+Space", {
      register,
      writeSetting: async () => Promise.reject("disk full"),
    });
    expect(register.mock.calls).toEqual([["Alt+K"], ["Ctrl+Space"]]);
    expect(result).toEqual({ ok: false, error: "写入本地设置失败：disk full 已回滚到原快捷键。" });
  });

  it("says so when the rollback fails too", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const register = vi.fn(async (s: string) => (s === "Ctrl+Space" ? Promise.reject("busy") : s));
    const result = await saveShortcut("Alt+K", "Ctrl+Space", { register, writeSetting: async () => Promise.reject("disk full") });
    expect(result).toEqual({ ok: false, error: "写入本地设置失败：disk full 回滚也失败了，当前运行时快捷键可能仍是新值。" });
  });

  it("passes a registration failure on and writes nothing", async () => {
    const writeSetting = vi.fn(async () => {});
    const result = await saveShortcut("Alt+K", "Ctrl+Space", {
      register: async () => Promise.reject("无法注册启动台快捷键 `Alt+K`：taken"),
      writeSetting,
    });
    expect(result).toEqual({ ok: false, error: "无法注册启动台快捷键 `Alt+K`：taken" });
    expect(writeSetting).not.toHaveBeenCalled();
  });
});
