// The pure part of the toast stack: defaults, keyed replacement and the cap.

export type ToastTone = "info" | "success" | "error";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ToastInput {
  key?: string;
  title?: string;
  message: string;
  tone?: ToastTone;
  duration?: number;
  action?: ToastAction;
}

export interface Toast extends ToastInput {
  id: string;
  tone: ToastTone;
  duration: number;
}

export const DEFAULT_DURATIONS: Readonly<Record<ToastTone, number>> = { info: 2400, success: 2600, error: 4200 };
export const MAX_TOASTS = 4;

export function newToastId(now: number = Date.now(), random: () => number = Math.random): string {
  let suffix = "";
  while (suffix.length < 6) suffix += Math.floor(random() * 36).toString(36);
  return `toast-${now}-${suffix}`;
}

/** The list after showing `input`, and the toast as shown (with its id). */
export function withToast(list: readonly Toast[], input: ToastInput, makeId: () => string = newToastId): {
  list: Toast[];
  toast: Toast;
} {
  const tone = input.tone ?? "info";
  const existing = input.key === undefined ? undefined : list.find((toast) => toast.key === input.key);
  const toast: Toast = {
    ...input,
    id: existing?.id ?? makeId(),
    tone,
    duration: input.duration ?? DEFAULT_DURATIONS[tone],
  };
  const next = [...list.filter((item) => item.id !== toast.id), toast];
  return { list: next.slice(-MAX_TOASTS), toast };
}
