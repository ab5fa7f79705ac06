// A folder in the dock: the grid's one-cell folder surface with the small
// picture of its first four icons, the drop ring while a dragged icon would go
// into it, a ring while it is open, and the shared-layout morph into its panel.
// Its own menu opens it or takes it out of the dock.

import * as ContextMenu from "@radix-ui/react-context-menu";
import { motion } from "motion/react";
import { CONTEXT_MENU_TRIGGER_ATTRIBUTE } from "../../controls/contextMenuGuard";
import { useI18n } from "../../i18n";
import { FolderMiniVisual } from "../drag/FolderMiniVisual";
import { FOLDER_SHELL_SPRING, folderShellLayoutId } from "../drag/FolderTile";
import { computeFolderSurfaceMetrics } from "../drag/folderGeometry";
import type { FolderLauncherItem } from "../../layout/types";
import { MENU_ITEM_CLASS, MENU_PANEL_CLASS } from "../menu/menuClasses";

export interface DockFolderProps {
  folderKey: string;
  folder: FolderLauncherItem;
  /** The grid's tile size: the surface is the grid's one-cell folder surface. */
  tileWidth: number;
  tileHeight: number;
  /** A drop would put the dragged icons into this folder. */
  receiving: boolean;
  open: boolean;
  sharedLayoutActive: boolean;
  selectionMode: boolean;
  onOpen: () => void;
  onRemove: () => void;
  bindRef: (el: HTMLElement | null) => void;
  onPointerDown: (event: React.PointerEvent) => void;
  onClickCapture?: (event: React.MouseEvent) => void;
}

const corner = (px: number) => `calc(${px}px * var(--ui-corner-radius-scale, 1))`;

export function DockFolder(props: DockFolderProps) {
  const { t } = useI18n();
  const { folder } = props;
  const m = computeFolderSurfaceMetrics(props.tileWidth, props.tileHeight, "two");
  const shellId = folderShellLayoutId(folder.id, props.sharedLayoutActive);
  return (
    <ContextMenu.Root modal={false}>
      <ContextMenu.Trigger asChild disabled={props.selectionMode}>
        <button
          type="button"
          data-dock-item=""
          data-dock-key={props.folderKey}
          data-dock-folder={folder.id}
          {...{ [CONTEXT_MENU_TRIGGER_ATTRIBUTE]: "true" }}
          ref={props.bindRef}
          title={folder.name}
          aria-label={folder.name}
          onClick={props.onOpen}
          onPointerDown={props.onPointerDown}
          onClickCapture={props.onClickCapture}
          // The page's own background menu must not open as well.
          onContextMenu={(e) => e.stopPropagation()}
          className={`relative block rounded-2xl ${props.selectionMode ? "" : "launchpad-dock-item-motion"}`}
          style={{ width: m.surfaceSize, height: m.surfaceSize }}
        >
          <span
            data-folder-drop-receiver={props.receiving ? "active" : "idle"}
            aria-hidden="true"
            className="launchpad-folder-drop-receiver pointer-events-none absolute -inset-1"
            style={{ borderRadius: corner(m.surfaceRadius + 4) }}
          />
          <motion.span
            layoutId={shellId}
            data-folder-shell={shellId}
            transition={FOLDER_SHELL_SPRING}
            data-ringed={props.receiving || props.open ? "true" : "false"}
            className={`launchpad-folder-surface launchpad-dock-folder-surface absolute inset-0 flex items-center justify-center border backdrop-blur-xl ${
              props.open ? "border-white/60 shadow-xl" : "border-white/30 shadow-md"
            } bg-white/25 dark:bg-white/10`}
            style={{ borderRadius: corner(m.surfaceRadius) }}
          >
            <FolderMiniVisual children={folder.children} imageSize={m.previewSize} expanded={props.receiving} surface={props.receiving} />
          </motion.span>
        </button>
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className={MENU_PANEL_CLASS}>
          <ContextMenu.Item className={MENU_ITEM_CLASS} onSelect={props.onOpen}>
            {t("打开")}
          </ContextMenu.Item>
          <ContextMenu.Item className={`${MENU_ITEM_CLASS} text-red-600 dark:text-red-400`} onSelect={props.onRemove}>
            {t("移出 Dock")}
          </ContextMenu.Item>
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
