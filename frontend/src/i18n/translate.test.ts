// @vitest-environment node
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
  it("has the fifteen English-source entries", () => {
    expect(Object.keys(ZH_DICTIONARY)).toHaveLength(15);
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

  it("translates every entry into English", () => {
    const untranslated = Object.entries(EN_DICTIONARY).filter(([, value]) => /[\u4e00-\u9fff]/.test(value));
    expect(untranslated).toEqual([]);
  });

  // Texts that deliberately have no English entry.
  const CHINESE_ONLY = new Set(["无法读取启动台布局模式，请稍后重试。"]);

  /** Every literal text a page hands to t(...), with the file it is in. */
  function literalTexts(): Array<{ file: string; text: string }> {
    const files: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const full = join(dir, name);
        if (statSync(full).isDirectory()) walk(full);
        else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !full.includes(`${join("src", "i18n")}`)) files.push(full);
      }
    };
    walk(join(__dirname, ".."));
    const found: Array<{ file: string; text: string }> = [];
    // A call of t, or of a translate function passed around as t, on a quoted text; the
    // text may sit on the next line and may use either kind of quotes.
    const call = /(?<![\w.])t\(\s*(?:"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)')\s*[,)]/g;
    for (const file of files) {
      for (const match of readFileSync(file, "utf8").matchAll(call)) {
        found.push({ file: file.slice(file.indexOf("src")), text: JSON.parse(`"${(match[1] ?? match[2]!).replace(/\\'/g, "'")}"`) });
      }
    }
    return found;
  }

  it("finds the texts of t calls across the front end", () => {
    const texts = literalTexts();
    expect(texts.some(({ file, text }) => file.includes("layoutPayload") && text === "新文件夹")).toBe(true);
    expect(texts.some(({ file }) => file.includes("assistant"))).toBe(true);
  });

  it("has an English entry for every Chinese text the pages translate", () => {
    const missing = literalTexts()
      .filter(({ text }) => /[\u4e00-\u9fff]/.test(text) && !(text in EN_DICTIONARY) && !CHINESE_ONLY.has(text))
      .map(({ file, text }) => `${file}: ${text}`);
    expect(missing).toEqual([]);
  });
});
