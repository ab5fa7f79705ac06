// One page of the paged grid in its box. Besides the shown page, the grid may keep a page in a
// second, hidden box: the one a drag held in an edge band is about to turn to. That box is
// built a few tiles a frame, so the turn only has to show it, instead of creating, styling and
// laying out a page of tiles in the task that starts the slide.

import { useEffect, useMemo, useState, type CSSProperties, type ReactNode, type Ref } from "react";
import type { PageEntry } from "../../layout/slots";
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
  /** A hidden page goes on building its tiles: a turn to it is pending. */
  building?: boolean;
  /**
   * The box is drawn on a layer of its own: while a drag may turn to a page built ahead, and
   * while one is kept. Not otherwise: text on a transparent layer of its own loses the
   * subpixel smoothing the browser gives text on the page.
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

// Showing a box changes only properties its tiles do not inherit: visibility or pointer-events
// would restyle every tile in it at the turn. A page only kept is clipped away, which also keeps
// the pointer off it; one a turn is pending to is painted ahead, transparent (the drag holds the
// pointer, so its tiles are not pressed). Meanwhile each box keeps its own layer, so that
// showing one repaints nothing.
const hiddenStyle: CSSProperties = { clipPath: "inset(50%)" };
const pendingStyle: CSSProperties = { opacity: 0 };
const layerStyle: CSSProperties = { willChange: "opacity" };

export function GridPageBox({ page, shown, building = false, layered, entries, tiles, cellCount, columns, gridStyle, footprint, boxRef }: GridPageBoxProps) {
  // How many of the page's tiles are built; a shown page has all of them.
  const [built, setBuilt] = useState({ page, count: shown ? Infinity : 0 });
  let count = built.count;
  if (built.page !== page) {
    count = shown ? Infinity : 0;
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
    () => ({ ...gridStyle, ...(layered ? layerStyle : null), ...(shown ? null : building ? pendingStyle : hiddenStyle) }),
    [shown, building, layered, gridStyle],
  );
  return (
    <div
      ref={boxRef}
      data-grid-page={shown ? page : undefined}
      aria-hidden={shown ? undefined : true}
      className="absolute inset-0 grid"
      style={style}
    >
      {cells}
      {shown && footprint}
      <PagedTileLayer {...tiles} entries={drawn} shown={shown} />
    </div>
  );
}
