import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { EN_DICTIONARY, mergeDictionaries } from "./en";
import { t } from "./translate";
import { ZH_DICTIONARY } from "./zh";

describe("t", () => {
  it.each([
    ["{count} 项", { count: 3 }, "zh", "3 项"],
    ["{count} 项", { count: 3 }, "en", "3 entries"],
    ["{count} 项", undefined, "en", "{count} entries"],
    ["设置 / {label}", { label: "关于" }, "zh", "设置 / 关于"],
    ["设置 / {label}", { label: null }, "en", "Settings / "],
    ["设置 / {label}", {}, "en", "Settings / "],
    ["没有这个词条", undefined, "en", "没有这个词条"],
    ["Not in any dictionary", undefined, "zh", "Not in any dictionary"],
    ["Loading...", undefined, "zh", "加载中..."],
    ["Identifier: {identifier}", { identifier: "com.zorvik.pinnacove" }, "zh", "标识符：com.zorvik.pinnacove"],
    ["toString", undefined, "en", "toString"],
  ] as const)("%j with %j in %s is %j", (text, params, language, expected) => {
    expect(t(text, params, language)).toBe(expected);
  });

  it("replaces only brace names of letters, digits and underscores", () => {
    expect(t("{a-b} {a_1}", { a_1: "x" }, "zh")).toBe("{a-b} x");
  });
});

describe("dictionaries", () => {
  it("has the fourteen English-source entries", () => {
    expect(Object.keys(ZH_DICTIONARY)).toHaveLength(14);
  });

  it("lets a later area map win", () => {
    expect(mergeDictionaries([{ a: "1", b: "2" }, { a: "3" }])).toEqual({ a: "3", b: "2" });
  });

  it.each([
    ["保存设置失败：{error}", "Failed to save settings: {error}"],
    ["选择目录", "Select folder"],
    ["图片", "Images"],
    ["{count} 项", "{count} entries"],
    ["恢复默认", "Reset to defaults"],
  ])("resolves the shared key %j to %j", (key, value) => {
    expect(EN_DICTIONARY[key]).toBe(value);
  });

  it("translates every entry into English, wallpaper names aside", () => {
    const wallpaperNames = new Set(["青苹果星球", "二次元少女", "晴空云海", "草原暮色", "海滨列车", "星夜营地"]);
    const untranslated = Object.entries(EN_DICTIONARY).filter(
      ([key, value]) => /[\u4e00-\u9fff]/.test(value) && !wallpaperNames.has(key),
    );
    expect(untranslated).toEqual([]);
  });

  // Texts that deliberately have no English entry.
  const CHINESE_ONLY = new Set(["无法读取启动台布局模式，请稍后重试。"]);

  it("has an English entry for every Chinese text the pages translate", () => {
    const files: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const full = join(dir, name);
        if (statSync(full).isDirectory()) walk(full);
        else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) files.push(full);
      }
    };
    for (const dir of ["settings", "app", "toast"]) walk(join(__dirname, "..", dir));
    const missing: string[] = [];
    for (const file of files) {
      for (const match of readFileSync(file, "utf8").matchAll(/\bt\(\s*"([^"\\]*)"/g)) {
        const text = match[1]!;
        if (/[\u4e00-\u9fff]/.test(text) && !(text in EN_DICTIONARY) && !CHINESE_ONLY.has(text)) missing.push(`${file}: ${text}`);
      }
    }
    expect(missing).toEqual([]);
  });
});
