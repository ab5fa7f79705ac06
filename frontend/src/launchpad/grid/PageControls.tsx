// The paged grid's page controls: the arrows beside the grid and the dots below it. Memoised
// with a fixed turn callback, so that a drag's publishes, which render the grid view many
// times a second, pass them by.

import { ChevronLeft, ChevronRight } from "lucide-react";
import { memo, useLayoutEffect, useState, useSyncExternalStore } from "react";
import type { DragController, DragSnapshot } from "../drag/dragController";

export const SideArrow = memo(function SideArrow(props: {
  side: "left" | "right";
  label: string;
  gridWidth: number;
  top: number;
  to: number;
  onTurn: (page: number) => void;
}) {
  const offset = `calc(50% ${props.side === "left" ? "-" : "+"} ${props.gridWidth / 2 + 56}px)`;
  return (
    <button
      type="button"
      aria-label={props.label}
      onClick={() => props.onTurn(props.to)}
      className="absolute flex h-10 w-10 -translate-x-1/2 -translate-y-1/2 items-center justify-center rounded-full border border-white/25 bg-white/20 text-white backdrop-blur-xl"
      style={{ left: offset, top: props.top }}
    >
      {props.side === "left" ? <ChevronLeft size={20} /> : <ChevronRight size={20} />}
    </button>
  );
});

/** One dot per page; the current one and the hovered one are drawn wide. */
export const PageDots = memo(function PageDots(props: { pages: number; page: number; bottom: number; onTurn: (page: number) => void }) {
  const [hovered, setHovered] = useState<number | null>(null);
  // A hovered dot whose page went is forgotten, so that it is not drawn wide when one comes back.
  if (hovered !== null && hovered >= props.pages) setHovered(null);
  return (
    <div
      data-pagination=""
      className="absolute left-1/2 flex -translate-x-1/2 items-center"
      style={{ bottom: props.bottom, gap: 10 }}
      onMouseLeave={() => setHovered(null)}
    >
      {Array.from({ length: props.pages }, (_, i) => (
        <button
          key={i}
          type="button"
          aria-label={`Switch to page ${i + 1}`}
          aria-current={i === props.page ? "page" : undefined}
          onMouseEnter={() => setHovered(i)}
          onClick={() => props.onTurn(i)}
          // A thin dark rim and shadow keep the white dots visible over a pale wallpaper.
          className={`h-2 rounded-full shadow-[0_0_0_1px_rgba(0,0,0,0.16),0_1px_3px_rgba(0,0,0,0.35)] transition-all duration-200 ${i === props.page ? "bg-white" : "bg-white/60"}`}
          style={{ width: i === props.page || i === hovered ? 18 : 8 }}
        />
      ))}
    </div>
  );
});

/**
 * The page dots and the grid's page count (`data-page-count` on `root`, written only here),
 * following the drag's latest snapshot themselves: the grid keeps the snapshot it drew when
 * only later pages come or go, and the dots must show them.
 */
export function LivePageDots(props: {
  controller: Pick<DragController, "subscribe" | "getSnapshot">;
  pageCountOf: (snapshot: DragSnapshot) => number;
  page: number;
  bottom: number;
  onTurn: (page: number) => void;
  root: { readonly current: HTMLElement | null };
}) {
  const { controller, pageCountOf: countOf, root } = props;
  const pages = useSyncExternalStore(controller.subscribe, () => countOf(controller.getSnapshot()));
  useLayoutEffect(() => {
    root.current?.setAttribute("data-page-count", String(pages));
  });
  return pages > 1 ? <PageDots pages={pages} page={props.page} bottom={props.bottom} onTurn={props.onTurn} /> : null;
}
