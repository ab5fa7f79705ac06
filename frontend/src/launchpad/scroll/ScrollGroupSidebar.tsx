// The scroll view's group sidebar: one entry per group, reordered by dragging
// (dnd-kit), edited or deleted through the entry's menu, with the add button
// and the compact switch. Creating and editing open the group editor.

import { DndContext, DragOverlay, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import * as ContextMenu from "@radix-ui/react-context-menu";
import { GripVertical, PanelLeftClose, PanelLeftOpen, Plus } from "lucide-react";
import { useEffect, useRef, useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import { CONTEXT_MENU_TRIGGER_ATTRIBUTE } from "../../controls/contextMenuGuard";
import { t as translate, useI18n } from "../../i18n";
import type { ScrollGroup, ScrollGroupIcon } from "../../layout/layoutPayload";
import { MENU_ITEM_CLASS, MENU_PANEL_CLASS } from "../menu/menuClasses";
import { ScrollGroupEditor } from "./ScrollGroupEditor";
import { presetOf } from "./scrollGroupPresets";

export const SIDEBAR_SETTLE_MS = 180;
export const SIDEBAR_SETTLE_EASING = "cubic-bezier(0.22, 1, 0.36, 1)";

export interface ScrollGridSectionLike {
  index: number;
  groupId: string;
  itemCount: number;
  meta: ScrollGroup;
}

export interface GroupDraft {
  name: string;
  icon: ScrollGroupIcon;
}

export interface ScrollGroupSidebarProps {
  containerRef: RefObject<HTMLElement | null>;
  sidebarCompact: boolean;
  sections: readonly ScrollGridSectionLike[];
  currentPage: number;
  dragHoveredGroupId: string | null;
  onToggleSidebarCompact?: () => void;
  onActivePageChange: (index: number) => void;
  onAddGroup: (draft: GroupDraft) => void;
  onEditGroup: (index: number, draft: GroupDraft) => void;
  onReorderGroup: (from: number, to: number) => void;
  onDeleteGroup: (index: number) => void;
}

const defaultGroupName = (index: number) => translate("网格 {index}", { index: index + 1 });

type EditorState = { index: number | null; icon: ScrollGroupIcon; name: string } | null;

export function ScrollGroupSidebar(props: ScrollGroupSidebarProps) {
  const { t } = useI18n();
  const { sections, currentPage, sidebarCompact } = props;
  const [editor, setEditor] = useState<EditorState>(null);
  const [draggingIndex, setDraggingIndex] = useState<number | null>(null);
  const dragged = useRef(false);
  const list = useRef<HTMLDivElement>(null);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 6 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const canReorder = sections.length >= 2;

  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const entry = list.current?.querySelector<HTMLElement>(`[data-scroll-group-target="${currentPage}"]`);
      entry?.scrollIntoView?.({ block: "nearest" });
    });
    return () => cancelAnimationFrame(frame);
  }, [currentPage]);

  const endDrag = () => {
    setDraggingIndex(null);
    // Clicks stay ignored until the tick after the drag ended.
    setTimeout(() => (dragged.current = false), 0);
  };
  const onDragEnd = (event: DragEndEvent) => {
    const from = sections.findIndex((s) => s.groupId === event.active.id);
    const to = event.over ? sections.findIndex((s) => s.groupId === event.over!.id) : -1;
    if (from >= 0 && to >= 0 && from !== to) props.onReorderGroup(from, to);
    endDrag();
  };
  const nameOf = (s: ScrollGridSectionLike) => s.meta.name || defaultGroupName(s.index);
  const overlay = draggingIndex === null ? null : sections[draggingIndex];

  return (
    <aside
      data-scroll-group-sidebar=""
      data-grid-mode-nav=""
      data-no-window-drag="true"
      data-compact={sidebarCompact ? "true" : "false"}
      className="launchpad-scroll-sidebar flex h-full min-h-0 flex-col border-r border-white/15 bg-white/10 text-white backdrop-blur-xl dark:bg-black/20"
      onDoubleClick={(e) => e.stopPropagation()}
    >
      <div className="flex h-12 shrink-0 items-center justify-between gap-2 px-3">
        <span className={sidebarCompact ? "sr-only" : "truncate text-sm font-semibold"}>{t("网格分组")}</span>
        <button
          type="button"
          data-grid-mode-nav=""
          aria-label={t("添加分组")}
          title={t("添加分组")}
          onClick={() => setEditor({ index: null, icon: "briefcase", name: t("工作") })}
          className={`flex h-8 w-8 items-center justify-center rounded-lg hover:bg-white/20 ${sidebarCompact ? "mx-auto" : ""}`}
        >
          <Plus size={16} />
        </button>
      </div>
      <div ref={list} className="launchpad-scroll-sidebar-list min-h-0 flex-1 overflow-y-auto px-2 [scrollbar-width:none]">
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          onDragStart={(event) => {
            dragged.current = true;
            setDraggingIndex(sections.findIndex((s) => s.groupId === event.active.id));
          }}
          onDragEnd={onDragEnd}
          onDragCancel={endDrag}
        >
          <SortableContext items={sections.map((s) => s.groupId)} strategy={verticalListSortingStrategy}>
            {sections.map((section) => (
              <SidebarEntry
                key={section.groupId}
                section={section}
                name={nameOf(section)}
                active={section.index === currentPage}
                dropTarget={props.dragHoveredGroupId === section.groupId}
                compact={sidebarCompact}
                canReorder={canReorder}
                canDelete={sections.length > 1}
                onClick={() => {
                  if (dragged.current) return;
                  props.onActivePageChange(section.index);
                  props.containerRef.current?.scrollTo?.({ top: 0, behavior: "smooth" });
                }}
                onEdit={() => setEditor({ index: section.index, icon: section.meta.icon ?? "grid", name: nameOf(section) })}
                onDelete={() => props.onDeleteGroup(section.index)}
              />
            ))}
          </SortableContext>
          {createPortal(
            <DragOverlay dropAnimation={{ duration: SIDEBAR_SETTLE_MS, easing: SIDEBAR_SETTLE_EASING }} zIndex={60}>
              {overlay ? <EntryBody section={overlay} name={nameOf(overlay)} compact={sidebarCompact} active floating /> : null}
            </DragOverlay>,
            document.body,
          )}
        </DndContext>
      </div>
      <div className="flex h-12 shrink-0 items-center justify-center px-3">
        <button
          type="button"
          data-grid-mode-nav=""
          aria-label={sidebarCompact ? t("展开侧栏") : t("收起侧栏")}
          title={sidebarCompact ? t("展开侧栏") : t("收起侧栏")}
          aria-pressed={sidebarCompact ? true : undefined}
          onClick={() => props.onToggleSidebarCompact?.()}
          className="flex h-8 w-8 items-center justify-center rounded-lg hover:bg-white/20"
        >
          {sidebarCompact ? <PanelLeftOpen size={16} /> : <PanelLeftClose size={16} />}
        </button>
      </div>
      {editor !== null &&
        createPortal(
          <ScrollGroupEditor
            mode={editor.index === null ? "create" : "edit"}
            initialIcon={editor.icon}
            initialName={editor.name}
            onCancel={() => setEditor(null)}
            onSubmit={(draft) => {
              if (editor.index === null) props.onAddGroup(draft);
              else props.onEditGroup(editor.index, draft);
              setEditor(null);
            }}
          />,
          document.body,
        )}
    </aside>
  );
}

interface EntryProps {
  section: ScrollGridSectionLike;
  name: string;
  active: boolean;
  dropTarget: boolean;
  compact: boolean;
  canReorder: boolean;
  canDelete: boolean;
  onClick: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

function SidebarEntry({ section, name, active, dropTarget, compact, canReorder, canDelete, onClick, onEdit, onDelete }: EntryProps) {
  const { t } = useI18n();
  const sortable = useSortable({ id: section.groupId, disabled: !canReorder });
  const style: React.CSSProperties = {
    transform: sortable.transform ? `translate3d(0, ${sortable.transform.y}px, 0)` : undefined,
    transition: sortable.transition,
    opacity: sortable.isDragging ? 0 : 1,
    cursor: canReorder ? "grab" : "default",
  };
  return (
    <ContextMenu.Root modal={false}>
      <ContextMenu.Trigger asChild>
        <div
          ref={sortable.setNodeRef}
          {...sortable.attributes}
          {...sortable.listeners}
          role="button"
          tabIndex={0}
          // The entry stays a working button with one group; only its reordering is off.
          aria-disabled={undefined}
          {...{ [CONTEXT_MENU_TRIGGER_ATTRIBUTE]: "true" }}
          data-scroll-group-id={section.groupId}
          data-scroll-group-target={section.index}
          data-grid-mode-nav=""
          data-drop-target={dropTarget ? "true" : undefined}
          aria-current={active ? "page" : undefined}
          onClick={onClick}
          style={style}
          className="my-0.5 outline-none"
        >
          <EntryBody section={section} name={name} compact={compact} active={active} dropTarget={dropTarget} />
        </div>
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className={MENU_PANEL_CLASS} data-scroll-group-menu="true">
          <ContextMenu.Item className={MENU_ITEM_CLASS} onSelect={onEdit}>
            {t("编辑分组")}
          </ContextMenu.Item>
          <ContextMenu.Item className={`${MENU_ITEM_CLASS} text-red-600 dark:text-red-400`} disabled={!canDelete} onSelect={onDelete}>
            {t("删除分组")}
          </ContextMenu.Item>
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}

function EntryBody(props: { section: ScrollGridSectionLike; name: string; compact: boolean; active: boolean; dropTarget?: boolean; floating?: boolean }) {
  const { t } = useI18n();
  const Glyph = presetOf(props.section.meta.icon).glyph;
  const tone = props.dropTarget
    ? "bg-[var(--primary,#087eb0)]/35 ring-2 ring-[var(--primary,#087eb0)]"
    : props.active
      ? "bg-white/30 dark:bg-white/20"
      : "hover:bg-white/15";
  const shadow = props.floating ? "shadow-xl bg-white/40 backdrop-blur-xl" : "";
  if (props.compact) {
    return (
      <div className={`flex h-14 flex-col items-center justify-center gap-0.5 rounded-xl px-1 ${tone} ${shadow}`} title={props.name}>
        <span className="flex h-7 w-7 items-center justify-center rounded-lg bg-white/20">
          <Glyph size={16} aria-hidden="true" />
        </span>
        <span className="w-full truncate text-center text-[10px] leading-tight">{props.name}</span>
      </div>
    );
  }
  return (
    <div className={`flex h-11 items-center gap-2 rounded-xl px-2 ${tone} ${shadow}`}>
      <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-lg bg-white/20">
        <Glyph size={16} aria-hidden="true" />
      </span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm leading-tight" title={props.name}>
          {props.name}
        </span>
        <span data-scroll-group-count="" className="block text-[11px] leading-tight opacity-75">
          {t("{count} 项", { count: props.section.itemCount })}
        </span>
      </span>
      <GripVertical size={14} aria-hidden="true" className="shrink-0 opacity-60" />
    </div>
  );
}
