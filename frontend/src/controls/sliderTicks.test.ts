import { describe, expect, it } from "vitest";
import { ticksNearText } from "./controls";

// A 200 px track from x = 100: tick n sits at 100 + 2n.
const TRACK = { left: 100, width: 200 };

describe("slider ticks beside a text on the track", () => {
  it.each([
    { name: "a value text at the right end", texts: [{ left: 262, right: 294 }], hidden: [80, 90] },
    { name: "a label at the left end", texts: [{ left: 104, right: 140 }], hidden: [10, 20] },
    { name: "exactly 8 px away counts as near", texts: [{ left: 188, right: 200 }], hidden: [40, 50] },
    { name: "9 px away stays", texts: [{ left: 209, right: 211 }], hidden: [] },
    { name: "both texts", texts: [{ left: 104, right: 140 }, { left: 262, right: 294 }], hidden: [10, 20, 80, 90] },
    { name: "an empty box (not laid out)", texts: [{ left: 0, right: 0 }], hidden: [] },
  ])("$name", ({ texts, hidden }) => {
    expect([...ticksNearText(TRACK, texts)].sort((a, b) => a - b)).toEqual(hidden);
  });
});
