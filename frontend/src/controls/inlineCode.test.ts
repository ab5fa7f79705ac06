import { describe, expect, it } from "vitest";
import { splitInlineCode } from "./controls";

describe("splitInlineCode", () => {
  it.each([
    ["no quotes", [{ code: false, text: "no quotes" }]],
    [
      "支持手动输入 `Ctrl+Space`、`Ctrl+Alt+K`。",
      [
        { code: false, text: "支持手动输入 " },
        { code: true, text: "Ctrl+Space" },
        { code: false, text: "、" },
        { code: true, text: "Ctrl+Alt+K" },
        { code: false, text: "。" },
      ],
    ],
    ["`latest.json` first", [{ code: true, text: "latest.json" }, { code: false, text: " first" }]],
    // An unpaired backtick is not a quote: the text stays as written.
    ["a ` stray", [{ code: false, text: "a ` stray" }]],
    ["`a` and `b", [{ code: false, text: "`a` and `b" }]],
    ["", []],
  ])("splits %j", (text, parts) => {
    expect(splitInlineCode(text)).toEqual(parts);
  });
});
