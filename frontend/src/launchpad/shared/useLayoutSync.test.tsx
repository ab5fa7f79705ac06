import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { useEffect, useRef, useState } from "react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { LAYOUT_KEY, clearLayoutWriteCache } = await import("../../layout/layoutPayload");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { ToastProvider } = await import("../../toast/ToastProvider");
const { slotKeyOf } = await import("../../layout/slots");
const { shownPayload, useLayoutHydration, useLayoutSync, useLayoutWrite } = await import("./useLayoutSync");
type Sync = import("./useLayoutSync").HydratedArrangement;
type Shown = import("./useLayoutSync").ShownArrangement;

const icon = (id: string) => ({ id, name: id.toUpperCase(), path: `C:\\${id}.lnk` });
const payload = (slots: string[]) => JSON.stringify({ version: 9, items: slots.map((key) => ({ type: "icon", key })), slots, dockKeys: [] });
const DIMS = { pageSize: 8, columns: 4 };
let stored: Record<string, string> = {};

beforeEach(() => {
  stored = {};
  clearLayoutWriteCache();
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE, dockEnabled: false });
  ipc.handlers.clear();
  ipc.serveLayoutPayloads(() => stored);
  ipc.module.invoke.mockClear();
});
afterEach(cleanup);

interface ProbeProps {
  icons: ReturnType<typeof icon>[];
  token: number;
  paused?: boolean;
}
interface Seen {
  applied: Sync[];
  sources: Array<ReadonlySet<string> | null>;
  /** Puts the shown arrangement's slots in another order, as a drop would. */
  reorder: (slots: string[]) => void;
}

/** A view reduced to the shared path: it shows what was hydrated and lays it out at once. */
function mount(initial: ProbeProps) {
  const seen: Seen = { applied: [], sources: [], reorder: () => {} };
  function Probe({ icons, token, paused = false }: ProbeProps) {
    const sync = useLayoutSync();
    const [shown, setShown] = useState<Shown | null>(null);
    const current = useRef(shown);
    current.current = shown;
    seen.reorder = (slots) => setShown((a) => a && { ...a, slots });
    useLayoutHydration(sync, {
      scope: "paged",
      icons,
      layoutResetToken: token,
      shownLayout: () => current.current && shownPayload(current.current, DIMS, "key"),
      onSourceChanged: (ids) => seen.sources.push(ids),
      apply: (hydrated) => {
        seen.applied.push(hydrated);
        const placed = new Set(hydrated.slots);
        const slots = [...hydrated.slots.filter((k): k is string => k !== null), ...hydrated.items.map(slotKeyOf).filter((k) => !placed.has(k))];
        setShown({ items: hydrated.items, slots, dockKeys: hydrated.dockKeys });
      },
    });
    useEffect(() => {
      if (shown !== null) sync.setLaidOut(true);
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, [sync.hydrationCount]);
    useLayoutWrite(sync, { scope: "paged", arrangement: shown, dims: DIMS, geometryKey: "key", paused, target: () => ({ geometryKey: "key" }) });
    return <div data-shown={shown?.slots.join(",") ?? ""} />;
  }
  const tree = (p: ProbeProps) => (
    <ToastProvider>
      <Probe {...p} />
    </ToastProvider>
  );
  const out = render(tree(initial));
  let props = initial;
  return {
    seen,
    rerender: (next: Partial<ProbeProps>) => out.rerender(tree((props = { ...props, ...next }))),
  };
}

const shownSlots = () => document.querySelector("[data-shown]")?.getAttribute("data-shown");
const reads = () => ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "get_layout_payload").length;
const writes = () => ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "set_layout_payload").map(([, args]) => JSON.parse(String(args!.payload)).slots);

describe("useLayoutHydration", () => {
  it("reads the store first, keeps the shown arrangement on a re-fetched icon list and reads again after a reset", async () => {
    // The writes do not reach the store here: what it holds is what the test puts there.
    ipc.handlers.set("set_layout_payload", () => null);
    stored[LAYOUT_KEY] = payload(["b", "a"]);
    const v = mount({ icons: ["a", "b"].map(icon), token: 0 });
    await waitFor(() => expect(shownSlots()).toBe("b,a"));
    expect(v.seen.applied.map((h) => h.source)).toEqual(["persisted"]);
    // The first hydration knows of no earlier source.
    expect(v.seen.sources).toEqual([new Set(["a", "b"])]);

    // The view moved an icon, and the store changed behind it: a re-fetch keeps what is shown.
    act(() => v.seen.reorder(["a", "b"]));
    v.rerender({ icons: ["a", "b", "c"].map(icon) });
    await waitFor(() => expect(shownSlots()).toBe("a,b,c"));
    expect(v.seen.applied.map((h) => h.source)).toEqual(["persisted", "memory"]);
    expect(reads()).toBe(1);

    // A reset writes the stored arrangement anew: it is read again, and no drop may commit the old one.
    stored[LAYOUT_KEY] = payload(["c", "b", "a"]);
    v.rerender({ token: 1 });
    await waitFor(() => expect(shownSlots()).toBe("c,b,a"));
    expect(v.seen.applied.map((h) => h.source)).toEqual(["persisted", "memory", "persisted"]);
    expect(reads()).toBe(2);
    expect(v.seen.sources[2]).toBeNull();
  });

  it("drops a hydration that a newer one overtook while its read was on its way", async () => {
    const answers: Array<(text: string) => void> = [];
    ipc.handlers.set("get_layout_payload", () => new Promise<string>((resolve) => answers.push(resolve)));
    const v = mount({ icons: ["a", "b"].map(icon), token: 0 });
    await waitFor(() => expect(answers).toHaveLength(1));
    v.rerender({ token: 1 });
    await waitFor(() => expect(answers).toHaveLength(2));
    answers[1]!(payload(["b", "a"]));
    await waitFor(() => expect(shownSlots()).toBe("b,a"));
    answers[0]!(payload(["a", "b"]));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(shownSlots()).toBe("b,a");
    expect(v.seen.applied).toHaveLength(1);
  });
});

describe("useLayoutWrite", () => {
  it("writes each laid-out arrangement after the one before has reached the store, and nothing while paused", async () => {
    const done: Array<() => void> = [];
    ipc.handlers.set("set_layout_payload", (args) => {
      stored[String(args.key)] = String(args.payload);
      return new Promise<null>((resolve) => done.push(() => resolve(null)));
    });
    const v = mount({ icons: ["a", "b", "c"].map(icon), token: 0 });
    await waitFor(() => expect(writes()).toEqual([["a", "b", "c"]]));
    act(() => v.seen.reorder(["c", "b", "a"]));
    await new Promise((resolve) => setTimeout(resolve, 20));
    // The second write waits for the first.
    expect(writes()).toEqual([["a", "b", "c"]]);
    done[0]!();
    await waitFor(() => expect(writes()).toEqual([["a", "b", "c"], ["c", "b", "a"]]));
    done[1]!();

    v.rerender({ paused: true });
    act(() => v.seen.reorder(["b", "c", "a"]));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(writes()).toHaveLength(2);
    // Ending the pause writes what is shown.
    v.rerender({ paused: false });
    await waitFor(() => expect(writes()[2]).toEqual(["b", "c", "a"]));
  });
});
