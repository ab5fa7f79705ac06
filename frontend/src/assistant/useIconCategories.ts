// Loads the built-in category table and the user's stored edits, and writes every change at
// once. Each change can name a notice; its toast offers to undo the change, which is itself
// written at once. A failed write puts back the edits last written.

import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../ipc";
import { useI18n } from "../i18n";
import { errorText } from "../lib/errors";
import { useToast } from "../toast/ToastProvider";
import {
  ICON_CATEGORIES_KEY,
  MAX_CATEGORY_ROWS,
  NO_OVERRIDES,
  exceedsLimit,
  parseOverrides,
  serializeOverrides,
  type CategoryEntry,
  type CategoryOverrides,
} from "./iconCategories";

const TOAST = { key: "icon-categories", title: "图标分类知识库" } as const;
export const LIMIT_TEXT = "知识库最多 {count} 条，请先删除不需要的条目。";
export const LOAD_FAILED_TEXT = "读取图标分类失败：{error}";

export interface Notice {
  text: string;
  params?: Record<string, string | number>;
}

export type IconCategoriesState =
  | { status: "loading" }
  | { status: "failed"; error: string }
  | { status: "ready"; builtin: CategoryEntry[]; overrides: CategoryOverrides };

export function useIconCategories() {
  const { t } = useI18n();
  const toast = useToast();
  const [state, setState] = useState<IconCategoriesState>({ status: "loading" });
  const [attempt, setAttempt] = useState(0);
  const current = useRef<CategoryOverrides>(NO_OVERRIDES);
  const written = useRef<CategoryOverrides>(NO_OVERRIDES);
  const builtin = useRef<CategoryEntry[]>([]);
  // Writes go out one after another, so the last change is the one that stays.
  const queue = useRef<Promise<void>>(Promise.resolve());
  const alive = useRef(true);
  // The toast whose undo stands; a later change takes that offer away.
  const undoToast = useRef<string | null>(null);

  useEffect(() => {
    alive.current = true;
    let disposed = false;
    setState({ status: "loading" });
    Promise.all([
      invoke<{ entries: CategoryEntry[] }>("get_builtin_icon_categories"),
      invoke<string | null>("get_layout_payload", { key: ICON_CATEGORIES_KEY }),
    ])
      .then(([table, stored]) => {
        if (disposed) return;
        const overrides = parseOverrides(stored);
        builtin.current = table.entries;
        current.current = overrides;
        written.current = overrides;
        setState({ status: "ready", builtin: table.entries, overrides });
      })
      .catch((err: unknown) => {
        console.error("Failed to load icon categories:", err);
        if (!disposed) setState({ status: "failed", error: errorText(err) });
      });
    return () => {
      disposed = true;
      alive.current = false;
    };
  }, [attempt]);

  const write = useCallback(
    (next: CategoryOverrides) => {
      const payload = serializeOverrides(next);
      queue.current = queue.current.then(async () => {
        try {
          await invoke<null>("set_layout_payload", { key: ICON_CATEGORIES_KEY, payload });
          written.current = next;
        } catch (err) {
          console.error("Failed to save icon categories:", err);
          toast.error(t("保存图标分类失败：{error}", { error: errorText(err) }), { key: TOAST.key, title: t(TOAST.title) });
          current.current = written.current;
          if (alive.current) setState({ status: "ready", builtin: builtin.current, overrides: written.current });
        }
      });
    },
    [t, toast],
  );

  /** Shows and writes `next`; false when it would push rows past the limit. */
  const change = useCallback(
    (next: CategoryOverrides, notice?: Notice): boolean => {
      const previous = current.current;
      if (exceedsLimit(builtin.current, previous, next)) {
        toast.error(t(LIMIT_TEXT, { count: MAX_CATEGORY_ROWS }), { key: TOAST.key, title: t(TOAST.title) });
        return false;
      }
      current.current = next;
      setState({ status: "ready", builtin: builtin.current, overrides: next });
      write(next);
      if (undoToast.current !== null) toast.dismissToast(undoToast.current);
      undoToast.current = null;
      if (notice !== undefined) {
        undoToast.current = toast.success(t(notice.text, notice.params), {
          key: TOAST.key,
          title: t(TOAST.title),
          action: {
            label: t("撤销"),
            onClick: () => {
              undoToast.current = null;
              current.current = previous;
              if (alive.current) setState({ status: "ready", builtin: builtin.current, overrides: previous });
              write(previous);
            },
          },
        });
      }
      return true;
    },
    [t, toast, write],
  );

  /** A notice that changes nothing stored, so it offers no undo. */
  const notify = useCallback(
    (tone: "success" | "error", notice: Notice) => {
      toast[tone](t(notice.text, notice.params), { key: TOAST.key, title: t(TOAST.title) });
    },
    [t, toast],
  );

  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  /** Resolves once every change made so far has been written (or has failed). */
  const settled = useCallback(() => queue.current, []);

  return { state, change, notify, retry, settled };
}
