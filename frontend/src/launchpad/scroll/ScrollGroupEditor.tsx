// The group editor: a modal dialog with a name field and the 72 group icons.
// Choosing an icon suggests its label as the name unless the user typed one.

import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useI18n } from "../../i18n";
import type { ScrollGroupIcon } from "../../layout/layoutPayload";
import { SCROLL_GROUP_PRESETS, suggestGroupName } from "./scrollGroupPresets";

export const GROUP_NAME_MAX = 24;

export interface ScrollGroupEditorProps {
  mode: "create" | "edit";
  initialIcon: ScrollGroupIcon;
  initialName: string;
  onCancel: () => void;
  onSubmit: (value: { name: string; icon: ScrollGroupIcon }) => void;
}

export function ScrollGroupEditor({ mode, initialIcon, initialName, onCancel, onSubmit }: ScrollGroupEditorProps) {
  const { t } = useI18n();
  const [icon, setIcon] = useState<ScrollGroupIcon>(initialIcon);
  const [name, setName] = useState(initialName.slice(0, GROUP_NAME_MAX));
  const input = useRef<HTMLInputElement>(null);
  const [wide, setWide] = useState(() => window.innerWidth >= 640);
  useEffect(() => {
    input.current?.focus();
    const onResize = () => setWide(window.innerWidth >= 640);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  const trimmed = name.trim();
  const submit = () => {
    if (trimmed === "") return;
    onSubmit({ name: trimmed, icon });
  };
  return (
    <div
      data-no-window-drag="true"
      data-grid-mode-nav=""
      data-scroll-group-editor=""
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/35 p-4 backdrop-blur-sm"
      onPointerDown={(e) => {
        e.stopPropagation();
        if (e.target === e.currentTarget) onCancel();
      }}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          onCancel();
        }
      }}
    >
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby="scroll-group-editor-title"
        className="w-full max-w-[520px] rounded-2xl border border-black/10 bg-white/95 p-5 text-zinc-900 shadow-2xl dark:border-white/10 dark:bg-zinc-900/95 dark:text-zinc-100"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <div className="flex items-start justify-between gap-3">
          <div>
            <h2 id="scroll-group-editor-title" className="text-base font-semibold">
              {mode === "create" ? t("创建分组") : t("编辑分组")}
            </h2>
            <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{t("选择图标后会自动填入名称，也可以自行修改。")}</p>
          </div>
          <button type="button" aria-label={t("关闭")} title={t("关闭")} onClick={onCancel} className="rounded-full p-1 hover:bg-black/10 dark:hover:bg-white/10">
            <X size={16} />
          </button>
        </div>
        <fieldset className="mt-4">
          <legend className="mb-2 text-xs font-medium text-zinc-600 dark:text-zinc-300">{t("分组图标")}</legend>
          <div className="grid max-h-64 gap-1 overflow-y-auto pr-1" style={{ gridTemplateColumns: `repeat(${wide ? 12 : 8}, minmax(0, 1fr))` }}>
            {SCROLL_GROUP_PRESETS.map((preset) => {
              const selected = preset.icon === icon;
              const Glyph = preset.glyph;
              const label = t(preset.label);
              return (
                <button
                  key={preset.icon}
                  type="button"
                  data-group-icon={preset.icon}
                  aria-label={label}
                  title={label}
                  aria-pressed={selected}
                  onClick={() => {
                    setName((current) => suggestGroupName(current, icon, preset.icon, t).slice(0, GROUP_NAME_MAX));
                    setIcon(preset.icon);
                  }}
                  className={`relative flex aspect-square items-center justify-center rounded-lg ${
                    selected ? "bg-[var(--primary,#087eb0)]/15 text-[var(--primary,#087eb0)]" : "hover:bg-black/5 dark:hover:bg-white/10"
                  }`}
                >
                  <Glyph size={18} strokeWidth={selected ? 2.25 : 1.8} aria-hidden="true" />
                  {selected && <span aria-hidden="true" className="absolute bottom-0.5 h-1 w-1 rounded-full bg-current" />}
                </button>
              );
            })}
          </div>
        </fieldset>
        <label className="mt-4 block text-xs font-medium text-zinc-600 dark:text-zinc-300">
          {t("分组名称")}
          <input
            ref={input}
            value={name}
            maxLength={GROUP_NAME_MAX}
            placeholder={t("填写分组名称")}
            onChange={(e) => setName(e.target.value.slice(0, GROUP_NAME_MAX))}
            className="mt-1 block h-9 w-full rounded-lg border border-black/15 bg-white px-3 text-sm text-zinc-900 outline-none focus:ring-2 focus:ring-[var(--ring,#087eb0)] dark:border-white/15 dark:bg-zinc-800 dark:text-zinc-100"
          />
        </label>
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" onClick={onCancel} className="rounded-full px-4 py-1.5 text-sm hover:bg-black/10 dark:hover:bg-white/10">
            {t("取消")}
          </button>
          <button
            type="submit"
            disabled={trimmed === ""}
            className="rounded-full bg-[var(--primary,#087eb0)] px-4 py-1.5 text-sm text-white disabled:opacity-50"
          >
            {mode === "create" ? t("创建") : t("保存")}
          </button>
        </div>
      </form>
    </div>
  );
}
