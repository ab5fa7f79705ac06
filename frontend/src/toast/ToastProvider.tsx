// The stack of short notices at the bottom right of every page. Owns one
// timer per toast on screen; all of them stop when the provider unmounts.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { CircleAlert, CircleCheck, Info, X } from "lucide-react";
import { t } from "../i18n";
import { withToast, type Toast, type ToastInput } from "./toastList";

type ShorthandOptions = Omit<ToastInput, "message" | "tone">;

export interface ToastApi {
  showToast: (toast: ToastInput) => string;
  dismissToast: (id: string) => void;
  info: (message: string, options?: ShorthandOptions) => string;
  success: (message: string, options?: ShorthandOptions) => string;
  error: (message: string, options?: ShorthandOptions) => string;
}

const ToastContext = createContext<ToastApi | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  // Kept beside the state so showToast can answer the id synchronously.
  const listRef = useRef<Toast[]>([]);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const commit = useCallback((list: Toast[]) => {
    listRef.current = list;
    setToasts(list);
  }, []);

  const dismissToast = useCallback(
    (id: string) => {
      const timer = timers.current.get(id);
      if (timer !== undefined) clearTimeout(timer);
      timers.current.delete(id);
      commit(listRef.current.filter((toast) => toast.id !== id));
    },
    [commit],
  );

  const showToast = useCallback(
    (input: ToastInput) => {
      const { list, toast } = withToast(listRef.current, input);
      // Toasts pushed out by the cap lose their timers too.
      for (const [id, timer] of timers.current) {
        if (!list.some((item) => item.id === id)) {
          clearTimeout(timer);
          timers.current.delete(id);
        }
      }
      const previous = timers.current.get(toast.id);
      if (previous !== undefined) clearTimeout(previous);
      timers.current.set(
        toast.id,
        setTimeout(() => dismissToast(toast.id), toast.duration),
      );
      commit(list);
      return toast.id;
    },
    [commit, dismissToast],
  );

  useEffect(() => {
    const all = timers.current;
    return () => {
      for (const timer of all.values()) clearTimeout(timer);
      all.clear();
    };
  }, []);

  const api = useMemo<ToastApi>(
    () => ({
      showToast,
      dismissToast,
      info: (message, options) => showToast({ ...options, message, tone: "info" }),
      success: (message, options) => showToast({ ...options, message, tone: "success" }),
      error: (message, options) => showToast({ ...options, message, tone: "error" }),
    }),
    [showToast, dismissToast],
  );

  return (
    <ToastContext.Provider value={api}>
      {children}
      <div className="launchpad-toast-stack pointer-events-none fixed right-4 bottom-4 z-[1000] flex w-[24rem] max-w-[calc(100vw-2rem)] flex-col gap-2 sm:right-5 sm:bottom-5">
        {toasts.map((toast) => (
          <ToastView key={toast.id} toast={toast} onDismiss={() => dismissToast(toast.id)} />
        ))}
      </div>
    </ToastContext.Provider>
  );
}

function ToastView({ toast, onDismiss }: { toast: Toast; onDismiss: () => void }) {
  const Icon = toast.tone === "success" ? CircleCheck : toast.tone === "error" ? CircleAlert : Info;
  const toneClass =
    toast.tone === "success" ? "text-emerald-500" : toast.tone === "error" ? "text-red-500" : "text-sky-500";
  return (
    <div
      role={toast.tone === "error" ? "alert" : "status"}
      data-toast-key={toast.key}
      data-toast-tone={toast.tone}
      className="launchpad-toast pointer-events-auto flex items-start gap-3 rounded-xl border border-black/10 bg-white/95 p-3 text-sm text-zinc-900 shadow-lg dark:border-white/10 dark:bg-zinc-900/95 dark:text-zinc-100"
    >
      <Icon className={`mt-0.5 size-4 shrink-0 ${toneClass}`} aria-hidden />
      <div className="min-w-0 flex-1">
        {toast.title !== undefined && <div className="font-medium">{toast.title}</div>}
        <div className="break-words">{toast.message}</div>
        {toast.action !== undefined && (
          <button
            type="button"
            className="mt-1 text-sm font-medium text-[var(--primary,#087eb0)] hover:underline"
            onClick={() => {
              const action = toast.action!;
              onDismiss();
              action.onClick();
            }}
          >
            {toast.action.label}
          </button>
        )}
      </div>
      <button type="button" aria-label={t("关闭提示")} className="shrink-0 opacity-60 hover:opacity-100" onClick={onDismiss}>
        <X className="size-4" aria-hidden />
      </button>
    </div>
  );
}

export function useToast(): ToastApi {
  const value = useContext(ToastContext);
  if (value === null) throw new Error("useToast must be used within a ToastProvider");
  return value;
}
