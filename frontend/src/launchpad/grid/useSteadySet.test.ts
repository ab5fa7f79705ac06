import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { sameMembers, useSteadySet } from "./useSteadySet";

describe("useSteadySet", () => {
  it.each([
    { a: [], b: [], same: true },
    { a: ["x", "y"], b: ["y", "x"], same: true },
    { a: ["x"], b: ["x", "y"], same: false },
    { a: ["x", "y"], b: ["x", "z"], same: false },
  ])("sameMembers($a, $b) is $same", ({ a, b, same }) => {
    expect(sameMembers(new Set(a), new Set(b))).toBe(same);
    expect(sameMembers(new Set(b), new Set(a))).toBe(same);
  });

  it("keeps the first set while the members stay, and takes the next one that differs", () => {
    const first = new Set(["a"]);
    const { result, rerender } = renderHook(({ set }) => useSteadySet(set), { initialProps: { set: first } });
    rerender({ set: new Set(["a"]) });
    expect(result.current).toBe(first);
    const changed = new Set(["a", "b"]);
    rerender({ set: changed });
    expect(result.current).toBe(changed);
  });
});
