import { describe, expect, it, vi } from "vitest";
import type { LayoutRead } from "../../layout/layoutPayload";
import { StoredLayoutReader } from "./storedLayoutReader";
import { hydrationSource } from "./useLayoutSync";

/** A store whose reads are answered by hand, in any order. */
function slowStore() {
  const pending: Array<(read: LayoutRead) => void> = [];
  const start = vi.fn((_token: number) => new Promise<LayoutRead>((resolve) => pending.push(resolve)));
  return { start, answer: (i: number, read: LayoutRead) => pending[i]!(read) };
}
const layout = (slots: string[]): LayoutRead => ({ readable: true, layout: { items: [], slots, dockKeys: [] } });
const failure: LayoutRead = { readable: false, error: "database is locked" };

describe("StoredLayoutReader", () => {
  it("shares one read between the hydrations of a token and keeps its answer", async () => {
    const store = slowStore();
    const reader = new StoredLayoutReader(store.start);
    const first = reader.read(3);
    const second = reader.read(3);
    expect(store.start).toHaveBeenCalledTimes(1);
    store.answer(0, layout(["a"]));
    expect(await first).toEqual(layout(["a"]));
    expect(await second).toEqual(layout(["a"]));
    expect(await reader.read(3)).toEqual(layout(["a"]));
    expect(store.start).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a new reset token", (reader: StoredLayoutReader) => reader.read(4)],
    ["a fresh read", (reader: StoredLayoutReader) => reader.read(3, true)],
  ])("asks the store again for %s", async (_case, again) => {
    const store = slowStore();
    const reader = new StoredLayoutReader(store.start);
    const first = reader.read(3);
    store.answer(0, layout(["a"]));
    await first;
    const next = again(reader);
    expect(store.start).toHaveBeenCalledTimes(2);
    store.answer(1, layout(["b"]));
    expect(await next).toEqual(layout(["b"]));
  });

  it("does not keep a failed read: the next hydration asks again", async () => {
    const store = slowStore();
    const reader = new StoredLayoutReader(store.start);
    const first = reader.read(0);
    store.answer(0, failure);
    expect(await first).toEqual(failure);
    const second = reader.read(0);
    expect(store.start).toHaveBeenCalledTimes(2);
    store.answer(1, layout(["a"]));
    expect(await second).toEqual(layout(["a"]));
  });

  it("hydrates from memory only with the token of the last hydration", () => {
    expect(hydrationSource(null, 0)).toBe("persisted");
    expect(hydrationSource(0, 0)).toBe("memory");
    expect(hydrationSource(0, 1)).toBe("persisted");
  });
});
