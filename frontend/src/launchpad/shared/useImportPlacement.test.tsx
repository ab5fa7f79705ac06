import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { IMPORT_HIGHLIGHT_MS, useImportPlacement, type ImportPlacementRequest } from "./useImportPlacement";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

interface ProbeProps {
  request: ImportPlacementRequest | null;
  laidOut: boolean;
  dims: { pageSize: number } | null;
  place: (request: ImportPlacementRequest) => readonly string[] | null;
}

function Probe(props: ProbeProps) {
  const highlighted = useImportPlacement(props.request, props.laidOut, props.dims, props.place);
  return <div data-glow={[...highlighted].join(",")} />;
}

function mount(initial: ProbeProps) {
  let props = initial;
  const out = render(<Probe {...props} />);
  return { rerender: (next: Partial<ProbeProps>) => out.rerender(<Probe {...(props = { ...props, ...next })} />) };
}

const glow = () => document.querySelector("[data-glow]")!.getAttribute("data-glow");
const request = (token: number, ...iconKeys: string[]): ImportPlacementRequest => ({ token, iconKeys });

describe("useImportPlacement", () => {
  it("places a request once, when the view is laid out and can place it, and tries a postponed one again", () => {
    const place = vi.fn<ProbeProps["place"]>(() => null);
    const v = mount({ request: request(1, "n"), laidOut: false, dims: null, place });
    expect(place).not.toHaveBeenCalled();
    v.rerender({ laidOut: true });
    // Not ready yet: the request stays pending.
    expect(place).toHaveBeenCalledTimes(1);
    expect(glow()).toBe("");
    place.mockImplementation((r) => r.iconKeys);
    v.rerender({ dims: { pageSize: 8 } });
    expect(place).toHaveBeenCalledTimes(2);
    expect(glow()).toBe("n");
    // The same request again, after a new layout or new metrics, is not placed twice.
    v.rerender({ laidOut: false });
    v.rerender({ laidOut: true, dims: { pageSize: 12 } });
    expect(place).toHaveBeenCalledTimes(2);
    v.rerender({ request: request(2, "m") });
    expect(place).toHaveBeenCalledTimes(3);
    expect(glow()).toBe("m");
  });

  it("ends the glow after its time, also when the view laid out again meanwhile; a new glow restarts it", () => {
    vi.useFakeTimers();
    const place = (r: ImportPlacementRequest) => r.iconKeys;
    const v = mount({ request: request(1, "a", "b"), laidOut: true, dims: { pageSize: 8 }, place });
    expect(glow()).toBe("a,b");
    // A hydration lays the view out again while the icons glow.
    v.rerender({ laidOut: false });
    v.rerender({ laidOut: true, dims: { pageSize: 12 } });
    act(() => vi.advanceTimersByTime(IMPORT_HIGHLIGHT_MS));
    expect(glow()).toBe("");

    v.rerender({ request: request(2, "c") });
    act(() => vi.advanceTimersByTime(IMPORT_HIGHLIGHT_MS - 100));
    v.rerender({ request: request(3, "d") });
    expect(glow()).toBe("d");
    act(() => vi.advanceTimersByTime(IMPORT_HIGHLIGHT_MS - 1));
    expect(glow()).toBe("d");
    act(() => vi.advanceTimersByTime(1));
    expect(glow()).toBe("");
  });
});
