// The proposed groups of a finished run: names to edit, icons to take out,
// groups to dissolve, and the note on groups too small to become folders.

import { X } from "lucide-react";
import { useI18n } from "../i18n";
import { TEXT_FIELD } from "../controls/controls";
import type { AiGroup } from "./organizeLayout";
import { MIN_GROUP_ICONS } from "./organizeLayout";

export function GroupPreview({
  groups,
  names,
  editable,
  onEdit,
}: {
  groups: readonly AiGroup[];
  /** Shown name of each icon key. */
  names: ReadonlyMap<string, string>;
  editable: boolean;
  onEdit: (edit: (groups: AiGroup[]) => AiGroup[]) => void;
}) {
  const { t } = useI18n();
  if (groups.length === 0) return <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("AI 没有给出可用的分组建议。")}</p>;
  return (
    <ul data-testid="ai-group-preview" className="flex flex-col gap-2">
      {groups.map((group, index) => {
        const small = group.icon_keys.length < MIN_GROUP_ICONS;
        return (
          <li
            key={index}
            data-ai-group={group.folder_name}
            className="rounded-xl border border-black/5 bg-white/70 p-3 dark:border-white/10 dark:bg-zinc-800/60"
          >
            <div className="flex items-center gap-2">
              <input
                aria-label={t("分组名称")}
                className={`${TEXT_FIELD} min-w-0 flex-1 py-1`}
                value={group.folder_name}
                disabled={!editable}
                onChange={(e) => {
                  const name = e.target.value;
                  onEdit((all) => all.map((g, i) => (i === index ? { ...g, folder_name: name } : g)));
                }}
              />
              <span className="shrink-0 text-xs text-zinc-500">{t("{count} 个图标", { count: group.icon_keys.length })}</span>
              <button
                type="button"
                disabled={!editable}
                className="shrink-0 rounded-md px-2 py-1 text-xs text-zinc-600 hover:bg-black/5 disabled:opacity-50 dark:text-zinc-300 dark:hover:bg-white/10"
                onClick={() => onEdit((all) => all.filter((_, i) => i !== index))}
              >
                {t("解散")}
              </button>
            </div>
            {small && <p className="mt-1 text-xs text-amber-600 dark:text-amber-400">{t("不足 2 个图标，应用时会被忽略。")}</p>}
            <div className="mt-2 flex flex-wrap gap-1.5">
              {group.icon_keys.map((key) => (
                <span
                  key={key}
                  data-ai-group-icon={key}
                  className="inline-flex items-center gap-1 rounded-full bg-black/5 py-0.5 pl-2 pr-1 text-xs dark:bg-white/10"
                >
                  {names.get(key) ?? key}
                  <button
                    type="button"
                    disabled={!editable}
                    aria-label={t("移出分组")}
                    title={t("移出分组")}
                    className="rounded-full p-0.5 hover:bg-black/10 disabled:opacity-50 dark:hover:bg-white/20"
                    onClick={() =>
                      onEdit((all) => all.map((g, i) => (i === index ? { ...g, icon_keys: g.icon_keys.filter((k) => k !== key) } : g)))
                    }
                  >
                    <X className="size-3" />
                  </button>
                </span>
              ))}
            </div>
          </li>
        );
      })}
    </ul>
  );
}
