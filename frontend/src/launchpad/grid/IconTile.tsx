// One icon of the grid, the dock or a folder panel: picture, title, the
// selection badge, inline renaming, and the icon context menu around it.

import { AppWindow, Check } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { ICON_SIZE_METRICS, iconStore, useIconStore } from "../iconStore";
import type { IconListItem } from "../layout/types";
import { cssUrl } from "../../lib/cssUrl";
import { IconContextMenu } from "../menu/IconContextMenu";

export interface IconTileProps {
  icon: IconListItem;
  selectionKey: string;
  selectionMode: boolean;
  selected: boolean;
  onToggleSelect: (key: string) => void;
  onActivate?: () => void;
  highlighted?: boolean;
  motionProfile?: "default" | "scroll";
}

export function IconImage({ icon, size }: { icon: IconListItem; size: number }) {
  const picture = icon.icon_base64;
  return (
    <div
      className="icon-image flex shrink-0 items-center justify-center"
      // The picture is the box's background, where the rounded corners are drawn with it, rather
      // than an <img> in a box that clips it: each such clip splits the page's painting into more
      // pieces, and with hundreds of icons putting them back into layers took milliseconds of
      // every frame that moved anything (a drag's ghost, a scroll).
      style={{
        width: size,
        height: size,
        borderRadius: "var(--launchpad-icon-corner-radius, 25%)",
        opacity: "var(--launchpad-icon-opacity, 1)",
        backgroundImage: picture ? cssUrl(picture) : undefined,
        backgroundSize: "contain",
        backgroundPosition: "center",
        backgroundRepeat: "no-repeat",
      }}
    >
      {picture ? null : <AppWindow size={32} className="launchpad-wallpaper-text opacity-80" aria-hidden="true" />}
    </div>
  );
}

export function displayNameOf(icon: IconListItem, customNames: Record<string, string>): string {
  return customNames[icon.path] ?? icon.name;
}

export function IconTile({
  icon,
  selectionKey,
  selectionMode,
  selected,
  onToggleSelect,
  onActivate,
  highlighted = false,
  motionProfile = "default",
}: IconTileProps) {
  const { iconSize, titleLineCount, customNames, renameTriggerPath } = useIconStore((s) => ({
    iconSize: s.iconSize,
    titleLineCount: s.titleLineCount,
    customNames: s.customNames,
    renameTriggerPath: s.renameTriggerPath,
  }));
  const metrics = ICON_SIZE_METRICS[iconSize];
  const name = displayNameOf(icon, customNames);
  const [renaming, setRenaming] = useState(false);
  const [draft, setDraft] = useState(name);
  const field = useRef<HTMLInputElement>(null);
  // Set by Enter, Escape or the first blur: the field's removal can blur it once more, and
  // an Escape must not turn into a commit.
  const finished = useRef(false);

  useEffect(() => {
    if (renameTriggerPath !== null && renameTriggerPath === icon.path) {
      iconStore.clearRenameTrigger();
      finished.current = false;
      setDraft(name);
      setRenaming(true);
    }
  }, [renameTriggerPath, icon.path, name]);

  useEffect(() => {
    if (renaming) {
      field.current?.focus();
      field.current?.select();
    }
  }, [renaming]);

  const cancel = () => {
    finished.current = true;
    setRenaming(false);
  };

  const commit = () => {
    if (finished.current) return;
    finished.current = true;
    setRenaming(false);
    const text = draft.trim();
    if (text === "" || text === icon.name) void iconStore.clearCustomName(icon.path);
    else if (text !== name) void iconStore.setCustomName(icon.path, text);
  };

  const click = () => {
    if (renaming) return;
    if (selectionMode) onToggleSelect(selectionKey);
    else if (onActivate) onActivate();
    else iconStore.launchApp(icon.path).catch(() => {});
  };

  const motion = selectionMode || renaming ? "" : motionProfile === "scroll" ? "scroll-grid-icon-surface" : "launchpad-icon-motion";
  const lineHeight = titleLineCount === "one" ? 15 : 30;

  return (
    <IconContextMenu icon={icon} disabled={selectionMode || renaming}>
      <button
        type="button"
        data-icon=""
        data-selection-key={selectionKey}
        data-selection-mode={selectionMode ? "on" : "off"}
        aria-pressed={selectionMode ? selected : undefined}
        title={name}
        aria-label={name}
        onClick={click}
        className={[
          "relative flex flex-col items-center gap-1 rounded-xl px-3 py-1 outline-none focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)]",
          motion,
          highlighted ? "launchpad-import-highlight-edge" : "",
          selected ? "z-10" : "",
        ].join(" ")}
        style={{ width: metrics.columnWidth, height: metrics.tileHeight }}
      >
        <IconImage icon={icon} size={metrics.imageSize} />
        {renaming ? (
          <input
            ref={field}
            value={draft}
            maxLength={64}
            onChange={(e) => setDraft(e.target.value)}
            onBlur={commit}
            onKeyDown={(e) => {
              e.stopPropagation();
              if (e.key === "Enter") commit();
              if (e.key === "Escape") cancel();
            }}
            onClick={(e) => e.stopPropagation()}
            onPointerDown={(e) => e.stopPropagation()}
            onContextMenu={(e) => e.stopPropagation()}
            className="rounded bg-white/90 px-1 text-center text-[11px] text-zinc-900 outline-none"
            style={{ width: metrics.columnWidth - 4, height: titleLineCount === "one" ? 15 : 28 }}
          />
        ) : (
          <span
            className="launchpad-wallpaper-text -mx-3 block self-stretch overflow-hidden text-center text-[11px] leading-[15px]"
            style={{
              maxHeight: lineHeight,
              display: "-webkit-box",
              WebkitBoxOrient: "vertical",
              WebkitLineClamp: titleLineCount === "one" ? 1 : 2,
              wordBreak: "break-all",
            }}
          >
            {name}
          </span>
        )}
        {selectionMode && (
          <span
            aria-hidden="true"
            className={`absolute right-2 top-0 flex h-5 w-5 items-center justify-center rounded-full border ${selected ? "border-transparent bg-[var(--primary,#087eb0)] text-white" : "border-white/70 bg-black/25"}`}
          >
            {selected && <Check size={12} />}
          </span>
        )}
      </button>
    </IconContextMenu>
  );
}
