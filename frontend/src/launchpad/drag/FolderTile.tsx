// A folder's tile in the grid: its glass body drawn by size (the small
// 2 × 2 picture for one cell, a grid of icon buttons for larger sizes with
// a preview of the overflow), its name, the drop-receiver backdrop, and the
// folder context menu (open, disband, size).

import * as ContextMenu from "@radix-ui/react-context-menu";
import { Check, FolderOpen, Ungroup } from "lucide-react";
import { motion } from "motion/react";
import { memo } from "react";
import { CONTEXT_MENU_TRIGGER_ATTRIBUTE } from "../../controls/contextMenuGuard";
import { useI18n } from "../../i18n";
import { MENU_ITEM_CLASS, MENU_PANEL_CLASS } from "../menu/menuClasses";
import { FOLDER_SIZES, type FolderLauncherItem, type FolderSize, type Span } from "../../layout/types";
import { prefersReducedMotion } from "./dragViewState";
import { FolderChildPicture as Picture, FolderMiniVisual } from "./FolderMiniVisual";
import { computeFolderMetrics, folderCellLayout, folderVisualInset, type FolderMetrics, type TitleLines } from "./folderGeometry";

export const FOLDER_SHELL_SPRING = { type: "spring", stiffness: 320, damping: 30, mass: 0.9 } as const;

/**
 * The layout id a folder's surface shares with its open panel while the two morph into each
 * other; none under reduced motion, where the panel simply appears and goes.
 */
export function folderShellLayoutId(folderId: string, active: boolean): string | undefined {
  return active && !prefersReducedMotion() ? `folder-shell-${folderId}` : undefined;
}

export interface FolderTileProps {
  folder: FolderLauncherItem;
  span: Span;
  slotWidth: number;
  slotHeight: number;
  gridGap: number;
  titleLines: TitleLines;
  /** The icons' image size: the title then stands level with the titles of the icons in its last row. */
  imageSize?: number;
  folderPreview: boolean;
  folderOpen: boolean;
  sharedLayoutActive: boolean;
  selectionMode: boolean;
  onOpenFolder: (id: string) => void;
  onLaunchIcon: (path: string) => void;
  onResizeFolder: (id: string, size: FolderSize) => void;
  onDissolveFolder: (id: string) => void;
}

function cellGlyph(size: FolderSize) {
  const [cols, rows] = size.split("x").map(Number) as [number, number];
  return (
    <span className="inline-grid gap-[3px]" style={{ gridTemplateColumns: `repeat(${cols}, 9px)`, padding: 3 }} aria-hidden="true">
      {Array.from({ length: cols * rows }, (_, i) => (
        <span key={i} className="h-[9px] w-[9px] rounded-[2px] bg-current opacity-70" />
      ))}
    </span>
  );
}

/**
 * The picture of a folder's body by size. With `onOpen` and `onLaunchIcon` its cells are
 * buttons (the tile); without them it is only a picture (the drag ghost).
 */
function FolderBodyPicture(props: {
  folder: FolderLauncherItem;
  metrics: FolderMetrics;
  /** A drop would land in the folder: the one-cell picture grows its own surface around the icons. */
  receiving?: boolean;
  selectionMode?: boolean;
  onOpen?: () => void;
  onLaunchIcon?: (path: string) => void;
}) {
  const { folder, metrics: m } = props;
  const interactive = props.onOpen !== undefined;
  const stop = (e: React.PointerEvent) => e.stopPropagation();
  if (folder.size === "1x1") {
    const inset = folderVisualInset(m.panelBase);
    const receiving = props.receiving ?? false;
    return <FolderMiniVisual children={folder.children} imageSize={Math.max(24, m.shapeWidth - 2 * inset)} expanded={receiving} surface={receiving} />;
  }
  const cells = folderCellLayout(folder.size, m.shapeWidth, m.shapeHeight, m.panelBase, folder.children.length);
  const quarter = Math.max(5, Math.floor((cells.cell - 3) / 2));
  const nudge = folder.size === "1x2" ? "translateY(-2px)" : folder.size === "2x1" ? "translateX(-2px)" : undefined;
  const overflow = folder.children.slice(cells.shown, cells.shown + 4).map((child) => (
    <span key={child.key} className="flex items-center justify-center overflow-hidden" style={{ width: quarter, height: quarter }}>
      <Picture child={child} size={quarter} />
    </span>
  ));
  const overflowClass = "grid grid-cols-2 content-center justify-center gap-[3px] rounded-lg";
  return (
    <div
      data-folder-icon-hitbox={interactive ? "" : undefined}
      className="grid"
      style={{ gridTemplateColumns: `repeat(${cells.columns}, ${cells.cell}px)`, gridAutoRows: `${cells.cell}px`, gap: cells.gap, transform: nudge }}
    >
      {folder.children.slice(0, cells.shown).map((child) => {
        const picture = <Picture child={child} size={Math.max(20, Math.floor(0.84 * cells.cell))} />;
        const cellStyle = { width: cells.cell, height: cells.cell };
        if (!interactive) {
          return (
            <span key={child.key} className="flex items-center justify-center rounded-lg" style={cellStyle}>
              {picture}
            </span>
          );
        }
        return (
          <button
            key={child.key}
            type="button"
            title={child.icon.name}
            aria-label={child.icon.name}
            onPointerDown={stop}
            onClick={(e) => {
              e.stopPropagation();
              if (props.selectionMode) props.onOpen!();
              else props.onLaunchIcon?.(child.icon.path);
            }}
            className="flex items-center justify-center rounded-lg"
            style={cellStyle}
          >
            {picture}
          </button>
        );
      })}
      {cells.overflow > 0 &&
        (interactive ? (
          <button
            type="button"
            data-folder-overflow=""
            aria-label={folder.name}
            onPointerDown={stop}
            onClick={(e) => {
              e.stopPropagation();
              props.onOpen!();
            }}
            className={overflowClass}
            style={{ width: cells.cell, height: cells.cell }}
          >
            {overflow}
          </button>
        ) : (
          <span className={overflowClass} style={{ width: cells.cell, height: cells.cell }}>
            {overflow}
          </span>
        ))}
    </div>
  );
}

/** A folder as the drag ghost draws it: its tile's glass body and picture at the given size, without buttons or title. */
export function FolderDragPreview(props: { folder: FolderLauncherItem; span: Span; slotWidth: number; slotHeight: number; gridGap: number; titleLines: TitleLines; width: number; height: number }) {
  const { folder } = props;
  const multi = props.span.cols > 1 || props.span.rows > 1;
  // One cell: the ghost is an icon-sized square; larger: the span's footprint, shaped like the tile's body.
  const m = multi
    ? computeFolderMetrics(props.span, props.slotWidth, props.slotHeight, props.gridGap, folder.size, props.titleLines, "two")
    : squareFolderMetrics(Math.min(props.width, props.height));
  // A ghost shrunk below the footprint (the scroll view's sidebar) scales the picture down with it.
  const scale = multi ? Math.min(1, props.width / m.footprintWidth, props.height / m.footprintHeight) : 1;
  return (
    <div data-folder-drag-preview={folder.size} className="flex items-center justify-center" style={{ width: props.width, height: props.height }}>
      <div
        className="launchpad-folder-surface relative flex shrink-0 items-center justify-center border border-white/30 bg-white/25 shadow-md backdrop-blur-xl dark:bg-white/10"
        style={{
          width: m.shapeWidth,
          height: m.shapeHeight,
          borderRadius: `calc(${m.surfaceRadius}px * var(--ui-corner-radius-scale, 1))`,
          transform: scale < 1 ? `scale(${scale})` : undefined,
        }}
      >
        <FolderBodyPicture folder={folder} metrics={m} />
      </div>
    </div>
  );
}

/**
 * A folder's glass shape at a measured size with its body's picture, without buttons: what a
 * drop flight carries to the folder's surface.
 */
export function FolderShapePicture({ folder, width, height }: { folder: FolderLauncherItem; width: number; height: number }) {
  const m = shapeMetrics(width, height);
  return (
    <div
      data-folder-shape-picture={folder.size}
      className="launchpad-folder-surface relative flex items-center justify-center border border-white/30 bg-white/25 shadow-md backdrop-blur-xl dark:bg-white/10"
      style={{ width, height, borderRadius: `calc(${m.surfaceRadius}px * var(--ui-corner-radius-scale, 1))` }}
    >
      <FolderBodyPicture folder={folder} metrics={m} />
    </div>
  );
}

const squareFolderMetrics = (side: number): FolderMetrics => shapeMetrics(side, side);

/** Metrics whose shape is the given box, for pictures drawn at a measured size. */
function shapeMetrics(width: number, height: number): FolderMetrics {
  const panelBase = Math.max(32, Math.min(width, height));
  return {
    footprintWidth: width,
    footprintHeight: height,
    bodyWidth: width,
    bodyHeight: height,
    singleSlotBodyExtent: Math.min(width, height),
    shapeWidth: width,
    shapeHeight: height,
    panelBase,
    surfaceRadius: Math.round(Math.min(24, Math.max(16, 0.2 * panelBase))),
  };
}

export const FolderTile = memo(function FolderTile(props: FolderTileProps) {
  const { t } = useI18n();
  const { folder, span, slotWidth, slotHeight, gridGap, titleLines } = props;
  const m = computeFolderMetrics(span, slotWidth, slotHeight, gridGap, folder.size, titleLines, "two");
  const open = () => props.onOpenFolder(folder.id);
  const titleHeight = titleLines === "one" ? 15 : 30;
  // An icon's title starts 4 px below its image, which starts 4 px below the cell's top. The
  // folder's body is a little taller than an image (and taller still with one-line titles), so
  // the body's box is cut to the height that puts the title level with them; the picture stays
  // centred in it and may reach a pixel or two past it.
  const bodyBoxHeight =
    props.imageSize === undefined ? m.bodyHeight : (span.rows - 1) * (slotHeight + gridGap) + props.imageSize;

  const body = <FolderBodyPicture folder={folder} metrics={m} receiving={props.folderPreview} onOpen={open} onLaunchIcon={props.onLaunchIcon} selectionMode={props.selectionMode} />;

  const shellId = folderShellLayoutId(folder.id, props.sharedLayoutActive);
  const surface = (
    <motion.div
      layoutId={shellId}
      data-folder-shell={shellId}
      transition={FOLDER_SHELL_SPRING}
      className={`launchpad-folder-surface relative flex items-center justify-center border backdrop-blur-xl ${
        props.folderOpen ? "border-white/60 shadow-xl" : "border-white/30 shadow-md"
      } bg-white/25 dark:bg-white/10`}
      style={{ width: m.shapeWidth, height: m.shapeHeight, borderRadius: `calc(${m.surfaceRadius}px * var(--ui-corner-radius-scale, 1))` }}
    >
      {body}
    </motion.div>
  );

  return (
    <ContextMenu.Root modal={false}>
      <ContextMenu.Trigger asChild disabled={props.selectionMode}>
        <div
          role="button"
          tabIndex={0}
          data-icon=""
          data-folder-tile={folder.id}
          {...{ [CONTEXT_MENU_TRIGGER_ATTRIBUTE]: "true" }}
          title={folder.name}
          aria-label={folder.name}
          onClick={open}
          onKeyDown={(e) => {
            if (e.key === "Enter" || e.key === " ") {
              e.preventDefault();
              open();
            }
          }}
          onContextMenu={(e) => e.stopPropagation()}
          className="flex flex-col items-center outline-none focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)]"
          style={{ width: m.footprintWidth, height: m.footprintHeight, paddingTop: 4, gap: 4 }}
        >
          <div className="relative flex items-center justify-center" style={{ width: m.bodyWidth, height: bodyBoxHeight }}>
            <div
              data-folder-drop-receiver={props.folderPreview ? "active" : "idle"}
              aria-hidden="true"
              className="launchpad-folder-drop-receiver pointer-events-none absolute"
              style={{
                width: m.shapeWidth + 8,
                height: m.shapeHeight + 8,
                borderRadius: `calc(${m.surfaceRadius + 4}px * var(--ui-corner-radius-scale, 1))`,
              }}
            />
            {surface}
          </div>
          <span
            className="launchpad-wallpaper-text block overflow-hidden text-center text-[11px] leading-[15px]"
            style={{
              width: Math.min(m.footprintWidth, m.bodyWidth),
              maxHeight: titleHeight,
              display: "-webkit-box",
              WebkitBoxOrient: "vertical",
              WebkitLineClamp: titleLines === "one" ? 1 : 2,
              wordBreak: "break-all",
            }}
          >
            {folder.name}
          </span>
        </div>
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className={MENU_PANEL_CLASS} style={{ width: "11rem" }}>
          <ContextMenu.Item className={MENU_ITEM_CLASS} onSelect={open}>
            <FolderOpen size={14} aria-hidden="true" className="mr-2 inline" />
            {t("打开文件夹")}
          </ContextMenu.Item>
          <ContextMenu.Item className={`${MENU_ITEM_CLASS} text-red-600 dark:text-red-400`} onSelect={() => props.onDissolveFolder(folder.id)}>
            <Ungroup size={14} aria-hidden="true" className="mr-2 inline" />
            {t("解散文件夹")}
          </ContextMenu.Item>
          <ContextMenu.Separator className="my-1 h-px bg-black/10 dark:bg-white/10" />
          <ContextMenu.Label className="px-2 py-1 text-xs opacity-60">{t("文件夹大小")}</ContextMenu.Label>
          <ContextMenu.RadioGroup value={folder.size} onValueChange={(value) => props.onResizeFolder(folder.id, value as FolderSize)}>
            {FOLDER_SIZES.map((size) => (
              <ContextMenu.RadioItem key={size} value={size} className={`${MENU_ITEM_CLASS} flex items-center justify-between`}>
                <span className="flex items-center">
                  <span className="inline-flex w-[22px]">
                    <ContextMenu.ItemIndicator>
                      <Check size={14} aria-hidden="true" />
                    </ContextMenu.ItemIndicator>
                  </span>
                  {size}
                </span>
                {cellGlyph(size)}
              </ContextMenu.RadioItem>
            ))}
          </ContextMenu.RadioGroup>
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
});
