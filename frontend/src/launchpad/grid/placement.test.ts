import { describe, expect, it } from "vitest";
import { draw, folder, grid, icon, icons } from "../../layout/testGrids";
import type { LauncherItem } from "../../layout/types";
import { moveDockToLastPage, placeImported } from "./IconGrid";

// Pages of 3 columns by 2 rows.
const COLUMNS = 3;
const PAGE = 6;

describe("placing imported icons", () => {
  const cases: Array<{ name: string; slots: string; items: LauncherItem[]; keys: string[]; page: number; expected: string }> = [
    {
      name: "new icons take the first free cells of the current page in request order",
      slots: "a . b / . . c",
      items: icons("a", "b", "c", "x", "y"),
      keys: ["x", "y"],
      page: 0,
      expected: "a x b / y . c",
    },
    {
      name: "an imported key already placed elsewhere moves to the current page",
      slots: "a b . / . . . | x . . / . . .",
      items: icons("a", "b", "x"),
      keys: ["x"],
      page: 0,
      expected: "a b x / . . .",
    },
    {
      name: "on a full page the last icon is displaced onto the next page",
      slots: "a b c / d e f | g . . / . . .",
      items: icons("a", "b", "c", "d", "e", "f", "g", "x"),
      keys: ["x"],
      page: 0,
      expected: "a b c / d e x | g f . / . . .",
    },
    {
      name: "displaced icons that outnumber the next page's free cells get a page of their own",
      slots: "a b c / d e f | g h i / j k .",
      items: icons("a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "x", "y"),
      keys: ["x", "y"],
      page: 0,
      expected: "a b c / d y x | e f . / . . . | g h i / j k .",
    },
    {
      name: "the current page is the target, not the first",
      slots: "a . . / . . . | b . . / . . .",
      items: icons("a", "b", "x"),
      keys: ["x"],
      page: 1,
      expected: "a . . / . . . | b x . / . . .",
    },
    {
      name: "a folder with no room on the page is left to the packing and never displaces",
      slots: "a b c / d . f",
      items: [...icons("a", "b", "c", "d", "f"), folder("F", "2x2")],
      keys: ["folder:F"],
      page: 0,
      expected: "a b c / d . f | F . . / . . .",
    },
    {
      name: "keys of no known item are ignored",
      slots: "a . . / . . .",
      items: icons("a"),
      keys: ["ghost"],
      page: 0,
      expected: "a . . / . . .",
    },
  ];
  it.each(cases)("$name", ({ slots, items, keys, page, expected }) => {
    expect(draw(placeImported(grid(slots), items, keys, page, PAGE, COLUMNS), COLUMNS, PAGE)).toBe(expected);
  });
});

describe("switching the dock off", () => {
  const cases: Array<{ name: string; slots: string; items: LauncherItem[]; dock: string[]; expected: string }> = [
    {
      name: "dock items land on a new last page in dock order, after a partial page is padded",
      slots: "a b . / .",
      items: icons("a", "b", "d1", "d2"),
      dock: ["d2", "d1"],
      expected: "a b . / . . . | d2 d1 . / . . .",
    },
    {
      name: "each item takes the first anchor after the previous one where its whole span fits",
      slots: "a . . / . . .",
      items: [icon("a"), icon("x"), folder("F", "2x2"), folder("W", "2x1")],
      dock: ["x", "folder:F", "folder:W"],
      // F takes cells 7, 8, 10 and 11; W finds no two free cells of one row after it on the
      // page and is left for the packing that follows this step.
      expected: "a . . / . . . | x F . / . . .",
    },
    {
      name: "keys of no known item are skipped",
      slots: "a . . / . . .",
      items: icons("a", "d"),
      dock: ["gone", "d"],
      expected: "a . . / . . . | d . . / . . .",
    },
  ];
  it.each(cases)("$name", ({ slots, items, dock, expected }) => {
    expect(draw(moveDockToLastPage(grid(slots), items, dock, PAGE, COLUMNS), COLUMNS, PAGE)).toBe(expected);
  });
});
