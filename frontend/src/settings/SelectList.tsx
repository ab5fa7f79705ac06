// The selection list of the settings window: a button that opens its options in
// a layer fixed to the viewport. Radix Select brings the keyboard, typeahead,
// focus return and dismissal; this module adds what it leaves out (wrap-around
// of the arrow keys, the empty list) and the window's look.

import { useRef, type FocusEvent, type KeyboardEvent } from "react";
import * as RadixSelect from "@radix-ui/react-select";
import { Check, ChevronDown } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { useI18n } from "../i18n";
import { FOCUS_RING } from "../controls/controls";

export interface SelectListOption<T extends string> {
  value: T;
  label: string;
  disabled?: boolean;
}

/** Gap between the button and the list, and between the list and the viewport's edges. */
export const SELECT_LIST_BUTTON_GAP = 8;
export const SELECT_LIST_EDGE_GAP = 12;

function enabledOptions(list: HTMLElement): HTMLElement[] {
  return [...list.querySelectorAll<HTMLElement>('[role="option"]:not([data-disabled])')];
}

/**
 * Radix stops at the first and last option; the list wraps around instead.
 * Returns true when it moved the focus itself.
 */
function wrapAround(event: KeyboardEvent<HTMLElement>): boolean {
  if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return false;
  const options = enabledOptions(event.currentTarget);
  const at = options.indexOf(event.target as HTMLElement);
  if (options.length === 0 || at === -1) return false;
  const atEnd = event.key === "ArrowDown" ? at === options.length - 1 : at === 0;
  if (!atEnd) return false;
  const next = event.key === "ArrowDown" ? options[0]! : options[options.length - 1]!;
  next.focus({ preventScroll: true });
  next.scrollIntoView?.({ block: "nearest" });
  return true;
}

export function SelectList<T extends string>({
  value,
  options,
  onChange,
  label,
  disabled,
  className,
}: {
  /** The chosen value; null or a value outside the options shows the placeholder. */
  value: T | null;
  options: ReadonlyArray<SelectListOption<T>>;
  onChange: (next: T) => void;
  label: string;
  disabled?: boolean;
  className?: string;
}) {
  const { t } = useI18n();
  const known = value !== null && options.some((option) => option.value === value);
  // Opened with the up arrow and nothing chosen, the list starts at its last option; Radix
  // always starts at the first, so its first focus is moved on.
  const startAtEnd = useRef(false);
  const moveFirstFocus = (event: FocusEvent<HTMLElement>) => {
    if (!startAtEnd.current) return;
    startAtEnd.current = false;
    const options = enabledOptions(event.currentTarget);
    const last = options[options.length - 1];
    if (last !== undefined && event.target !== last) last.focus({ preventScroll: true });
  };
  return (
    <RadixSelect.Root
      value={known ? value : ""}
      onValueChange={(next) => {
        if (next !== value) onChange(next as T);
      }}
      disabled={disabled}
    >
      <RadixSelect.Trigger
        aria-label={label}
        data-select-list=""
        onKeyDown={(event) => {
          startAtEnd.current = event.key === "ArrowUp" && !known;
        }}
        className={twMerge(
          "inline-flex h-8 min-w-0 items-center justify-between gap-2 rounded-lg border border-black/10 bg-white px-3 text-left text-sm text-zinc-900",
          "hover:bg-zinc-50 disabled:cursor-not-allowed disabled:opacity-50 data-[placeholder]:text-zinc-400",
          "dark:border-white/10 dark:bg-zinc-900 dark:text-zinc-100 dark:hover:bg-zinc-800 dark:data-[placeholder]:text-zinc-500",
          FOCUS_RING,
          className,
        )}
      >
        <span className="min-w-0 truncate">
          <RadixSelect.Value placeholder={t("请选择")} />
        </span>
        <RadixSelect.Icon asChild>
          <ChevronDown className="size-4 shrink-0 text-zinc-500 dark:text-zinc-400" aria-hidden />
        </RadixSelect.Icon>
      </RadixSelect.Trigger>
      <RadixSelect.Portal>
        <RadixSelect.Content
          position="popper"
          side="bottom"
          align="start"
          sideOffset={SELECT_LIST_BUTTON_GAP}
          collisionPadding={SELECT_LIST_EDGE_GAP}
          data-select-list-content=""
          onKeyDown={(event) => {
            if (wrapAround(event)) event.preventDefault();
          }}
          onFocus={moveFirstFocus}
          className={twMerge(
            "z-50 overflow-hidden rounded-xl border border-black/10 bg-white p-1 text-sm text-zinc-900 shadow-lg",
            "min-w-[max(180px,var(--radix-select-trigger-width))] max-h-[min(280px,var(--radix-select-content-available-height))]",
            "dark:border-white/10 dark:bg-zinc-900 dark:text-zinc-100",
          )}
        >
          <RadixSelect.Viewport>
            {options.length === 0 ? (
              <div className="px-3 py-2 text-zinc-500 dark:text-zinc-400">{t("暂无可选项")}</div>
            ) : (
              options.map((option) => (
                <RadixSelect.Item
                  key={option.value}
                  value={option.value}
                  disabled={option.disabled}
                  className={twMerge(
                    "relative flex cursor-default items-center gap-2 rounded-lg py-1.5 pr-8 pl-3 outline-none select-none",
                    "data-[highlighted]:bg-[var(--primary,#087eb0)]/10 data-[highlighted]:text-zinc-900 dark:data-[highlighted]:bg-white/10 dark:data-[highlighted]:text-white",
                    "data-[state=checked]:font-medium data-[disabled]:opacity-40",
                  )}
                >
                  <RadixSelect.ItemText>{option.label}</RadixSelect.ItemText>
                  <RadixSelect.ItemIndicator className="absolute right-2 inline-flex">
                    <Check className="size-4 text-[var(--primary,#087eb0)]" aria-hidden />
                  </RadixSelect.ItemIndicator>
                </RadixSelect.Item>
              ))
            )}
          </RadixSelect.Viewport>
        </RadixSelect.Content>
      </RadixSelect.Portal>
    </RadixSelect.Root>
  );
}
