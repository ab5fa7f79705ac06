// One page of the paged grid in its box. Besides the shown page, the grid keeps the pages beside
// it in hidden boxes of their own, built a few tiles a frame while nothing moves (or, during a
// drag, the one the drag held in an edge band is about to turn to), so a turn only has to show
// a box, instead of creating, styling and laying out a page of tiles in the task that starts
// the slide.

import { useEffect, useMemo, useState, type CSSProperties, type ReactNode, type Ref } from "react";
import { pageEntries, type PageEntry } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";
import { PagedTileLayer, type PagedTileLayerProps } from "./PagedTileLayer";

/** Tiles a hidden page adds per frame: a few milliseconds of a frame the drag also needs. */
export const HIDDEN_PAGE_TILES_PER_FRAME = 4;
/**
 * How long the pointer stays in an edge band before the page it points to is built: one that
 * only crosses the band builds nothing, and a page of tiles is still built well before the turn.
 */
export const HIDDEN_PAGE_HOLD_MS = 150;

export interface GridPageBoxProps {
  page: number;
  /** The shown page answers the grid's queries and the pointer; a hidden one neither. */
  shown: boolean;
  /** A hidden page goes on building its tiles: a turn to it is pending, or nothing moves. */
  building?: boolean;
  /** A hidden page that is still drawn: the old page while the turn slides it out. */
  leaving?: boolean;
  /**
   * The box is drawn on a layer of its own, so that a turn or a drag moves it without painting
   * it again. A box the caller keeps off one is drawn with the content around it: text on a
   * transparent layer of its own loses the subpixel smoothing the browser gives text drawn on
   * an opaque page.
   */
  layered: boolean;
  entries: readonly PageEntry[];
  tiles: Omit<PagedTileLayerProps, "entries" | "shown">;
  cellCount: number;
  columns: number;
  gridStyle: CSSProperties;
  /** Drawn under the shown page's tiles. */
  footprint?: ReactNode;
  boxRef: Ref<HTMLDivElement>;
}

// A hidden page is drawn ahead on a layer of its own, transparent, so a turn to it neither paints
// nor rasters it: only the old page's box becomes a layer then. It is inert, which keeps the
// pointer and the keyboard's focus off its tiles. It is stacked above the shown page: content
// drawn over a layer goes on a layer too, and the shown page's text would lose the subpixel
// smoothing the browser gives text on the page.
const hiddenStyle: CSSProperties = { opacity: 0, willChange: "opacity", zIndex: 1 };
const layerStyle: CSSProperties = { willChange: "opacity" };

export function GridPageBox({ page, shown, building = false, leaving = false, layered, entries, tiles, cellCount, columns, gridStyle, footprint, boxRef }: GridPageBoxProps) {
  // How many of the page's tiles are built; a shown page has all of them.
  const [built, setBuilt] = useState({ page, count: shown ? Infinity : 0 });
  let count = built.count;
  if (built.page !== page) {
    count = shown ? Infinity : 0;
    setBuilt({ page, count });
  } else if (shown && count !== Infinity) {
    // Shown before it was built to its end: it keeps every tile once hidden again.
    count = Infinity;
    setBuilt({ page, count });
  }
  const complete = shown || count >= entries.length;
  useEffect(() => {
    if (complete || !building) return;
    const frame = requestAnimationFrame(() =>
      setBuilt((b) => (b.page === page ? { page, count: b.count + HIDDEN_PAGE_TILES_PER_FRAME } : b)),
    );
    return () => cancelAnimationFrame(frame);
  }, [complete, building, count, page]);
  const drawn = useMemo(() => (complete ? entries : entries.slice(0, count)), [complete, entries, count]);
  const cells = useMemo(
    () =>
      Array.from({ length: cellCount }, (_, i) => (
        <div key={i} data-grid-item={shown ? "" : undefined} style={{ gridColumn: (i % columns) + 1, gridRow: Math.floor(i / columns) + 1 }} />
      )),
    [cellCount, columns, shown],
  );
  const style = useMemo(
    () => ({ ...gridStyle, ...(layered ? layerStyle : null), ...(shown || leaving ? null : hiddenStyle) }),
    [shown, leaving, layered, gridStyle],
  );
  return (
    <div
      ref={boxRef}
      data-grid-page={shown ? page : undefined}
      aria-hidden={shown ? undefined : true}
      inert={shown ? undefined : true}
      data-page-built={complete ? "" : undefined}
      className="absolute inset-0 grid"
      style={style}
    >
      {cells}
      {shown && footprint}
      <PagedTileLayer {...tiles} entries={drawn} shown={shown} />
    </div>
  );
}

/**
 * The pages drawn, in order: the shown `page` and the pages beside it that exist (of `pages`),
 * the page a drag is about to turn to (`pending`, which may be one added after the last), and
 * while a turn slides the old page (`leaving`) out, that page and the pages that were beside
 * it: a box let go is taken down once the slide is over, not in the frame it starts.
 */
export function keptPagesAround(page: number, pages: number, pending: number | null, leaving: number | null): number[] {
  const kept = new Set<number>();
  for (const centre of leaving === null || leaving < 0 ? [page] : [page, leaving]) {
    kept.add(centre);
    if (centre > 0) kept.add(centre - 1);
    if (centre + 1 < pages) kept.add(centre + 1);
  }
  if (pending !== null) kept.add(pending);
  return [...kept].sort((a, b) => a - b);
}

export interface KeptPageBoxProps extends Omit<GridPageBoxProps, "entries"> {
  /** The shown page's entries, which the grid works out itself; a kept page's come from `order`. */
  shownEntries: readonly PageEntry[] | null;
  order: Slots;
  items: readonly LauncherItem[];
  pageSize: number;
  /**
   * A kept page follows `order`. While it does not (a drag runs and no turn to it is pending),
   * it keeps the tiles it had: a drag's change often moves every later page's tiles by a cell,
   * which would redraw a page no one sees.
   */
  follow: boolean;
}

/**
 * A page's box among those the grid draws, shown or kept hidden beside the shown one. The same
 * component either way, so that a turn shows and hides boxes without building one again.
 */
export function KeptPageBox({ shownEntries, order, items, pageSize, follow, ...box }: KeptPageBoxProps) {
  const followed = follow ? order : null;
  const entries = useMemo(
    () => shownEntries ?? pageEntries(order, items, box.page, pageSize, box.columns),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [shownEntries, followed, items, box.page, pageSize, box.columns],
  );
  return <GridPageBox {...box} entries={entries} />;
}
