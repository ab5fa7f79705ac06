// The path a launchpad view's arrangement takes between the store and the
// screen: hydration (from memory on a re-fetched icon list, from the store
// after a reset or while the stored arrangement is unread), and the writes,
// chained so that they reach the store in order. A read that failed leaves the
// view on a fresh packing that is never written; useLayoutReadRecovery says so
// and asks for another hydration later.
//
// The view keeps its own arrangement and state: it is handed what was
// hydrated and says, per write, what to store and whether to store at all.
// The three hooks keep the places of the effects in the view's order.

import { useEffect, useRef, useState, type MutableRefObject } from "react";
import { iconStore } from "../iconStore";
import {
  hydrateDockKeys,
  hydrateLayout,
  readLayoutResult,
  serializeItems,
  stripKeyPrefix,
  writeLayout,
  type LayoutRead,
  type LayoutScope,
  type PersistedLayout,
  type ScrollGroup,
} from "../../layout/layoutPayload";
import { buildCoordinates, slotKeyOf } from "../../layout/slots";
import type { IconListItem, LauncherItem, Slots } from "../../layout/types";
import { useLayoutReadRecovery, type LayoutReadRecovery } from "../useLayoutReadRecovery";
import { StoredLayoutReader } from "./storedLayoutReader";

/** What both views keep of an arrangement: the items, the outer slots and the dock. */
export interface ShownArrangement {
  items: LauncherItem[];
  slots: Slots;
  dockKeys: string[];
}

/** The grid the slots are laid out on. */
export interface PageDims {
  pageSize: number;
  columns: number;
}

export type HydrationSource = "memory" | "persisted";

/** A hydration keeps what it shows in memory only under the reset token it was made with. */
export function hydrationSource(hydratedToken: number | null, resetToken: number): HydrationSource {
  return hydratedToken !== null && hydratedToken === resetToken ? "memory" : "persisted";
}

/** The shown arrangement as a payload, for a hydration from memory. */
export function shownPayload(
  arrangement: ShownArrangement,
  dims: PageDims | null,
  geometryKey: string | undefined,
  extra: { coordinates?: boolean; scrollGroups?: ScrollGroup[] } = {},
): PersistedLayout {
  return {
    items: serializeItems(arrangement.items),
    slots: arrangement.slots,
    dockKeys: arrangement.dockKeys,
    pageSize: dims?.pageSize,
    columns: dims?.columns,
    ...(extra.coordinates && { coordinates: dims ? buildCoordinates(arrangement.slots, arrangement.items, dims.pageSize, dims.columns) : undefined }),
    geometryKey,
    ...(extra.scrollGroups && { scrollGroups: extra.scrollGroups }),
  };
}

export interface LayoutSync {
  /** The arrangement was laid out on the measured grid after the last hydration. */
  laidOut: boolean;
  setLaidOut: (laidOut: boolean) => void;
  /** Counts the hydrations applied; a view measures and lays out again after each. */
  hydrationCount: number;
  /** The reset token of the last applied hydration, null before the first. */
  hydratedToken: MutableRefObject<number | null>;
  recovery: LayoutReadRecovery;
  /** Changes when the recovery asks for another read. */
  readRetry: number;
  countHydration: () => void;
  run: MutableRefObject<number>;
  writeChain: MutableRefObject<Promise<void>>;
}

/** The state the hydration and the writes share; called before the view's measuring. */
export function useLayoutSync(): LayoutSync {
  const [laidOut, setLaidOut] = useState(false);
  const [hydrationCount, setHydrationCount] = useState(0);
  const [readRetry, setReadRetry] = useState(0);
  const recovery = useLayoutReadRecovery(() => setReadRetry((n) => n + 1));
  const hydratedToken = useRef<number | null>(null);
  const run = useRef(0);
  const writeChain = useRef<Promise<void>>(Promise.resolve());
  const countHydration = useRef(() => setHydrationCount((n) => n + 1)).current;
  return { laidOut, setLaidOut, hydrationCount, hydratedToken, recovery, readRetry, countHydration, run, writeChain };
}

/** One hydration's result, the stored payload's keys already matched to the icons. */
export interface HydratedArrangement extends ShownArrangement {
  source: HydrationSource;
  /** The payload hydrated from (remapped to the icons), or null for none. */
  stored: PersistedLayout | null;
}

export interface HydrationOptions {
  scope: LayoutScope;
  icons: IconListItem[];
  layoutResetToken: number;
  /** Another reason to hydrate: a change hydrates again. */
  reloadKey?: number;
  /** Nothing is hydrated while there are no icons and nothing was hydrated yet. */
  waitForFirstIcons?: boolean;
  /** Read at the start of each hydration: true when it must read the store whatever the token. */
  mustRead?: () => boolean;
  /** A read already on its way for the view's first hydration under `token`, if any. */
  readAhead?: (token: number) => Promise<LayoutRead> | null;
  /** The shown arrangement as a payload, for a hydration from memory. */
  shownLayout: () => PersistedLayout | null;
  /**
   * Told as each hydration starts which icons a drop may still commit: null when the source
   * changes (a reset, or an arrangement not read yet), so no older arrangement is committed.
   */
  onSourceChanged: (ids: ReadonlySet<string> | null) => void;
  /** Takes a hydration's result into the view's arrangement. */
  apply: (hydrated: HydratedArrangement) => void;
}

/** Hydrates on new icons, a new reset token, the reload key and each retry of a failed read. */
export function useLayoutHydration(sync: LayoutSync, options: HydrationOptions): void {
  const { icons, layoutResetToken, reloadKey = 0 } = options;
  const latest = useRef(options);
  latest.current = options;
  const reader = useRef<StoredLayoutReader | null>(null);
  reader.current ??= new StoredLayoutReader((token) => latest.current.readAhead?.(token) ?? readLayoutResult(latest.current.scope));
  useEffect(() => {
    const { hydratedToken, recovery } = sync;
    if (options.waitForFirstIcons && icons.length === 0 && hydratedToken.current === null) return;
    // Until the stored arrangement has been read, every hydration reads it again.
    const unread = recovery.unread();
    // A drop must never commit an arrangement older than the one about to load.
    options.onSourceChanged(
      unread || (hydratedToken.current !== null && hydratedToken.current !== layoutResetToken) ? null : new Set(icons.map((i) => i.id)),
    );
    const run = ++sync.run.current;
    let cancelled = false;
    void (async () => {
      const mustRead = options.mustRead?.() === true;
      const source = mustRead || unread ? "persisted" : hydrationSource(hydratedToken.current, layoutResetToken);
      let layout: PersistedLayout | null;
      if (source === "memory") {
        layout = options.shownLayout();
      } else {
        const read = await reader.current!.read(layoutResetToken, mustRead);
        if (cancelled || run !== sync.run.current) return;
        if (read.readable) recovery.succeeded();
        else recovery.failed(read.error);
        layout = read.readable ? read.layout : null;
      }
      const hydrated = hydrateLayout(icons, layout);
      const stored = hydrated.layout;
      const itemIds = hydrated.items.map(slotKeyOf);
      const dockKeys = iconStore.getState().dockEnabled ? hydrateDockKeys(itemIds, stored?.dockKeys) : [];
      const slots: Slots = (stored?.slots ?? []).map((key) => (key === null ? null : stripKeyPrefix(key)));
      options.apply({ source, items: hydrated.items, slots, dockKeys, stored });
      sync.setLaidOut(false);
      hydratedToken.current = layoutResetToken;
      sync.countHydration();
    })();
    return () => {
      cancelled = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [icons, layoutResetToken, reloadKey, sync.readRetry]);
}

/** What one write stores beside the arrangement. */
export interface LayoutWriteTarget {
  geometryKey: string;
  scrollGroups?: ScrollGroup[];
}

export interface LayoutWriteOptions<A extends ShownArrangement> {
  scope: LayoutScope;
  arrangement: A | null;
  dims: PageDims | null;
  geometryKey: string;
  /** Nothing is written while paused; a change of it writes the arrangement again. */
  paused: boolean;
  /** Read when a write is due: what to store with it, or null to store nothing this time. */
  target: (arrangement: A, dims: PageDims) => LayoutWriteTarget | null;
}

/** Writes each laid-out arrangement, in order; never while the stored one is unread. */
export function useLayoutWrite<A extends ShownArrangement>(sync: LayoutSync, options: LayoutWriteOptions<A>): void {
  const { arrangement, dims, geometryKey, paused } = options;
  useEffect(() => {
    if (!sync.laidOut || arrangement === null || dims === null || paused) return;
    // What was never read is never replaced.
    if (sync.recovery.unread()) return;
    const target = options.target(arrangement, dims);
    if (target === null) return;
    const { items, slots, dockKeys } = arrangement;
    sync.writeChain.current = sync.writeChain.current
      .then(() => writeLayout(items, slots, dockKeys, dims.pageSize, dims.columns, target.geometryKey, target.scrollGroups, options.scope))
      .catch((err: unknown) => console.error("Failed to persist launchpad layout:", err));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sync.laidOut, arrangement, dims, geometryKey, paused]);
}
