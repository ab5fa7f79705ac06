import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { createRef } from "react";
import type { DragSnapshot } from "../drag/dragController";
import { LivePageDots } from "./PageControls";

afterEach(cleanup);

describe("LivePageDots", () => {
  it("follows the page count of the drag's latest snapshot, in the dots and on the grid's root, without the grid drawing again", () => {
    const listeners = new Set<() => void>();
    let snapshot = { count: 3 } as unknown as DragSnapshot;
    const controller = { subscribe: (l: () => void) => (listeners.add(l), () => void listeners.delete(l)), getSnapshot: () => snapshot };
    const publish = (count: number) =>
      act(() => {
        snapshot = { count } as unknown as DragSnapshot;
        for (const l of listeners) l();
      });
    const root = createRef<HTMLDivElement>();
    const onTurn = vi.fn();
    render(
      // The grid draws its own count on its root; the dots keep it up to date.
      <div ref={root} data-page-count={3}>
        <LivePageDots controller={controller} pageCountOf={(s) => (s as unknown as { count: number }).count} page={1} bottom={20} onTurn={onTurn} root={root} />
      </div>,
    );
    const dots = () => [...document.querySelectorAll("[data-pagination] button")].map((b) => `${b.getAttribute("aria-label")}${b.getAttribute("aria-current") ? "*" : ""}`);
    expect(dots()).toEqual(["Switch to page 1", "Switch to page 2*", "Switch to page 3"]);
    publish(4);
    expect(dots()).toHaveLength(4);
    expect(root.current!.getAttribute("data-page-count")).toBe("4");
    // One page has no dots.
    publish(1);
    expect(document.querySelector("[data-pagination]")).toBeNull();
    expect(root.current!.getAttribute("data-page-count")).toBe("1");
  });
});
