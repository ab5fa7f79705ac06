import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, renderHook, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { withToast, type Toast } from "./toastList";
import { ToastProvider, useToast } from "./ToastProvider";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("toast list", () => {
  let n = 0;
  const id = () => `t${++n}`;

  it("keeps the last four and defaults tone and duration", () => {
    let list: Toast[] = [];
    for (let i = 0; i < 5; i++) list = withToast(list, { message: `m${i}` }, id).list;
    expect(list.map((toast) => toast.message)).toEqual(["m1", "m2", "m3", "m4"]);
    expect(list[0]).toMatchObject({ tone: "info", duration: 2400 });
    expect(withToast([], { message: "x", tone: "error" }, id).toast.duration).toBe(4200);
    expect(withToast([], { message: "x", tone: "success", duration: 50 }, id).toast.duration).toBe(50);
  });

  it("replaces a keyed toast in place of its id and moves it to the end", () => {
    let list = withToast([], { key: "k", message: "first" }, id).list;
    list = withToast(list, { message: "other" }, id).list;
    const { list: next, toast } = withToast(list, { key: "k", message: "second" }, id);
    expect(toast.id).toBe(list[0]!.id);
    expect(next.map((item) => item.message)).toEqual(["other", "second"]);
  });
});

describe("ToastProvider", () => {
  const wrapper = ({ children }: { children: ReactNode }) => <ToastProvider>{children}</ToastProvider>;

  it("shows a keyed error once and keeps it 4200 ms after the replacement", () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useToast(), { wrapper });
    act(() => {
      result.current.error("first", { key: "k" });
    });
    act(() => vi.advanceTimersByTime(3000));
    act(() => {
      result.current.error("second", { key: "k" });
    });
    expect(screen.getAllByRole("alert").map((el) => el.textContent)).toEqual(["second"]);
    act(() => vi.advanceTimersByTime(4100));
    expect(screen.queryByRole("alert")).not.toBeNull();
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("gives a gone key a new id, and runs an action after dismissing", () => {
    vi.useFakeTimers();
    const onClick = vi.fn();
    const { result } = renderHook(() => useToast(), { wrapper });
    let first = "";
    act(() => {
      first = result.current.info("a", { key: "k" });
    });
    act(() => vi.advanceTimersByTime(2500));
    let second = "";
    act(() => {
      second = result.current.success("b", { key: "k", action: { label: "Undo", onClick } });
    });
    expect(second).not.toBe(first);
    act(() => screen.getByRole("button", { name: "Undo" }).click());
    expect(onClick).toHaveBeenCalledOnce();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("fails outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow("useToast must be used within a ToastProvider");
  });
});

function Probe() {
  useToast();
  return null;
}
