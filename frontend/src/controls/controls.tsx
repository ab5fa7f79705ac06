// Form controls shared by the settings window's tabs, the dialogs, the
// assistant's panels and the wallpaper library.

import { Fragment, useLayoutEffect, useRef, useState, type InputHTMLAttributes, type KeyboardEvent, type ReactNode } from "react";
import { Check, ChevronDown, ChevronUp, Minus } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { useI18n } from "../i18n";

/** The one keyboard focus mark of every control: the accent ring, never the browser's outline. */
export const FOCUS_RING =
  "outline-none focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)] focus-visible:ring-offset-2 focus-visible:ring-offset-white dark:focus-visible:ring-offset-zinc-900";

/** Single-line text fields: the accent ring shows whenever the field has focus. */
export const TEXT_FIELD =
  "rounded-lg border border-black/10 bg-white px-3 py-1.5 text-sm text-zinc-900 outline-none placeholder:text-zinc-400 focus:border-[var(--ring,#087eb0)] focus:ring-2 focus:ring-[var(--ring,#087eb0)]/30 dark:border-white/10 dark:bg-zinc-900 dark:text-zinc-100 dark:placeholder:text-zinc-500";

/** Splits a text at its backticks: the odd parts are the quoted ones. */
export function splitInlineCode(text: string): Array<{ code: boolean; text: string }> {
  const parts = text.split("`");
  // An unpaired backtick stays literal text.
  if (parts.length % 2 === 0) return [{ code: false, text }];
  return parts.map((part, index) => ({ code: index % 2 === 1, text: part })).filter((part) => part.text !== "");
}

/** A help text whose backtick-quoted parts show as inline code. */
export function InlineCodeText({ text }: { text: string }) {
  return (
    <>
      {splitInlineCode(text).map((part, index) =>
        part.code ? (
          <code key={index} className="settings-code">
            {part.text}
          </code>
        ) : (
          <Fragment key={index}>{part.text}</Fragment>
        ),
      )}
    </>
  );
}

export function SectionCard({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <section className="settings-card rounded-2xl border border-black/5 bg-white/80 p-5 shadow-sm dark:border-white/10 dark:bg-zinc-900/70">
      <h2 className="text-base font-semibold">{title}</h2>
      {description !== undefined && <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">{description}</p>}
      <div className="mt-4 flex flex-col divide-y divide-black/5 dark:divide-white/10">{children}</div>
    </section>
  );
}

export function SettingRow({ label, description, children }: { label: string; description?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 py-3">
      {/* Controls that leave the label less than this move onto a line of their own. */}
      <div className="min-w-[12rem] flex-1">
        <div className="text-sm font-medium">{label}</div>
        {description !== undefined && <div className="mt-0.5 text-xs text-zinc-500 dark:text-zinc-400">{description}</div>}
      </div>
      <div className="ml-auto flex shrink-0 flex-wrap items-center justify-end gap-2">{children}</div>
    </div>
  );
}

export function Switch({
  checked,
  onChange,
  disabled,
  label,
}: {
  checked: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
  label?: string;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => {
        if (!disabled) onChange(!checked);
      }}
      className={twMerge(
        "relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors disabled:cursor-not-allowed disabled:opacity-50",
        FOCUS_RING,
        checked ? "bg-[var(--primary,#087eb0)]" : "bg-zinc-300 dark:bg-zinc-700",
      )}
    >
      <span
        className={twMerge(
          "inline-block size-5 rounded-full bg-[var(--primary-foreground,#fff)] shadow transition-transform",
          checked ? "translate-x-5" : "translate-x-0.5",
        )}
      />
    </button>
  );
}

export function SwitchRow(props: {
  title: string;
  description: string;
  checked: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <SettingRow label={props.title} description={props.description}>
      <Switch checked={props.checked} onChange={props.onChange} disabled={props.disabled} label={props.title} />
    </SettingRow>
  );
}

export interface SegmentOption<T extends string> {
  value: T;
  label: string;
  icon?: ReactNode;
  /** Shows the icon alone; the label becomes the option's accessible name and tooltip. */
  iconOnly?: boolean;
}

export function SegmentedControl<T extends string>({
  value,
  options,
  onChange,
  label,
  disabled,
}: {
  value: T;
  options: ReadonlyArray<SegmentOption<T>>;
  onChange: (next: T) => void;
  label: string;
  disabled?: boolean;
}) {
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  const move = (index: number) => {
    const option = options[index];
    if (option === undefined) return;
    refs.current[index]?.focus();
    if (option.value !== value) onChange(option.value);
  };
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const last = options.length - 1;
    const target =
      event.key === "ArrowLeft" || event.key === "ArrowUp"
        ? index === 0
          ? last
          : index - 1
        : event.key === "ArrowRight" || event.key === "ArrowDown"
          ? index === last
            ? 0
            : index + 1
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? last
              : null;
    if (target === null) return;
    event.preventDefault();
    move(target);
  };
  return (
    <div role="radiogroup" aria-label={label} className="inline-flex rounded-lg bg-zinc-200/70 p-0.5 dark:bg-zinc-800">
      {options.map((option, index) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            ref={(el) => {
              refs.current[index] = el;
            }}
            type="button"
            role="radio"
            aria-checked={selected}
            tabIndex={selected ? 0 : -1}
            disabled={disabled}
            onClick={() => {
              if (!selected) onChange(option.value);
            }}
            onKeyDown={(e) => onKeyDown(e, index)}
            aria-label={option.iconOnly ? option.label : undefined}
            title={option.iconOnly ? option.label : undefined}
            className={twMerge(
              "inline-flex items-center gap-1.5 rounded-md px-3 py-1 text-sm transition-colors disabled:cursor-not-allowed disabled:opacity-50",
              FOCUS_RING,
              "focus-visible:ring-offset-0",
              selected
                ? "bg-white font-medium text-zinc-900 shadow-sm dark:bg-zinc-600 dark:text-white"
                : "text-zinc-600 hover:text-zinc-900 dark:text-zinc-400 dark:hover:text-zinc-100",
            )}
          >
            {option.icon}
            {!option.iconOnly && option.label}
          </button>
        );
      })}
    </div>
  );
}

/** Snaps to the step counted from the minimum, then clamps. */
export function snapToStep(value: number, min: number, max: number, step: number): number {
  const snapped = min + Math.round((value - min) / step) * step;
  const decimals = (String(step).split(".")[1] ?? "").length;
  return Math.min(max, Math.max(min, Number(snapped.toFixed(decimals))));
}

/** Tick marks of a slider, in percent of its track. */
export const SLIDER_TICKS = [10, 20, 30, 40, 50, 60, 70, 80, 90] as const;
/** A tick closer than this to a text drawn on the track is left out. */
export const SLIDER_TICK_TEXT_GAP = 8;

/** The ticks that would come within `gap` px of one of the texts, by their horizontal boxes. */
export function ticksNearText(
  track: { left: number; width: number },
  texts: ReadonlyArray<{ left: number; right: number }>,
  gap = SLIDER_TICK_TEXT_GAP,
): Set<number> {
  const near = new Set<number>();
  for (const tick of SLIDER_TICKS) {
    const x = track.left + (track.width * tick) / 100;
    if (texts.some((text) => text.right > text.left && x >= text.left - gap && x <= text.right + gap)) near.add(tick);
  }
  return near;
}

export function Slider({
  value,
  min,
  max,
  step = 1,
  onChange,
  label,
  valueText,
  disabled,
}: {
  value: number;
  min: number;
  max: number;
  step?: number;
  onChange: (next: number) => void;
  label: string;
  valueText: string;
  disabled?: boolean;
}) {
  const track = useRef<HTMLDivElement>(null);
  const valueLabel = useRef<HTMLSpanElement>(null);
  const [hiddenTicks, setHiddenTicks] = useState<ReadonlySet<number>>(() => new Set());
  const fraction = max === min ? 0 : (value - min) / (max - min);
  // The value text sits on the track; ticks under or beside it would read as part of it.
  useLayoutEffect(() => {
    const trackEl = track.current;
    const textEl = valueLabel.current;
    if (trackEl === null || textEl === null) return;
    const measure = () => {
      const near = ticksNearText(trackEl.getBoundingClientRect(), [textEl.getBoundingClientRect()]);
      setHiddenTicks((old) => (old.size === near.size && [...near].every((tick) => old.has(tick)) ? old : near));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(trackEl);
    observer.observe(textEl);
    return () => observer.disconnect();
  }, [valueText]);
  const set = (next: number) => {
    const snapped = snapToStep(next, min, max, step);
    if (snapped !== value) onChange(snapped);
  };
  const fromPointer = (clientX: number) => {
    const rect = track.current?.getBoundingClientRect();
    if (rect === undefined || rect.width <= 0) return;
    set(min + ((clientX - rect.left) / rect.width) * (max - min));
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const big = Math.max(step, (max - min) / 10);
    const next =
      event.key === "ArrowLeft" || event.key === "ArrowDown"
        ? value - step
        : event.key === "ArrowRight" || event.key === "ArrowUp"
          ? value + step
          : event.key === "PageDown"
            ? value - big
            : event.key === "PageUp"
              ? value + big
              : event.key === "Home"
                ? min
                : event.key === "End"
                  ? max
                  : null;
    if (next === null) return;
    event.preventDefault();
    set(next);
  };
  return (
    <div className="flex w-64 items-center">
      <div
        ref={track}
        role="slider"
        tabIndex={disabled ? -1 : 0}
        aria-label={label}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuenow={value}
        aria-valuetext={valueText}
        aria-disabled={disabled}
        onKeyDown={disabled ? undefined : onKeyDown}
        onPointerDown={(e) => {
          if (disabled || e.button !== 0) return;
          e.currentTarget.setPointerCapture?.(e.pointerId);
          fromPointer(e.clientX);
        }}
        onPointerMove={(e) => {
          if (!disabled && e.currentTarget.hasPointerCapture?.(e.pointerId)) fromPointer(e.clientX);
        }}
        className={twMerge(
          "relative h-7 flex-1 cursor-pointer touch-none overflow-hidden rounded-lg bg-zinc-200 select-none dark:bg-zinc-800",
          FOCUS_RING,
          disabled && "cursor-not-allowed opacity-50",
        )}
      >
        <div className="absolute inset-y-0 left-0 bg-[var(--primary,#087eb0)]/85" style={{ width: `${fraction * 100}%` }} />
        {SLIDER_TICKS.map((tick) => (
          <span
            key={tick}
            data-slider-tick={tick}
            hidden={hiddenTicks.has(tick)}
            className="absolute top-1/2 h-2.5 w-px -translate-y-1/2 bg-black/15 dark:bg-white/20"
            style={{ left: `${tick}%` }}
          />
        ))}
        <div
          className="absolute inset-y-1 w-1 -translate-x-1/2 rounded-full bg-white shadow dark:bg-zinc-100"
          style={{ left: `clamp(4px, ${fraction * 100}%, calc(100% - 4px))` }}
        />
        <span
          ref={valueLabel}
          data-slider-value=""
          className="pointer-events-none absolute top-1/2 right-1.5 z-10 -translate-y-1/2 rounded-md bg-white/90 px-1.5 text-xs leading-5 font-medium text-zinc-700 tabular-nums dark:bg-zinc-900/85 dark:text-zinc-200"
        >
          {valueText}
        </span>
      </div>
    </div>
  );
}

/** The number a number field's text stands for, or null for an empty or partial text. */
export function parseNumberText(text: string): number | null {
  if (text.trim() === "") return null;
  const parsed = Number(text);
  return Number.isFinite(parsed) ? parsed : null;
}

export function NumberInput({
  value,
  min,
  max,
  step = 1,
  onChange,
  label,
}: {
  value: number;
  min: number;
  max: number;
  step?: number;
  onChange: (next: number) => void;
  label: string;
}) {
  const { t } = useI18n();
  // The text being typed. Digits arrive one at a time, so a text outside the
  // bounds (the "1" of "120") is kept as typed and only settled when the field
  // is left or Enter is pressed; a text inside them is saved as it stands.
  const [draft, setDraft] = useState<string | null>(null);
  // The last value this edit handed out, which the stored value may not show yet.
  const emitted = useRef<number | null>(null);
  const decimals = (String(step).split(".")[1] ?? "").length;
  const round = (next: number) => Number(next.toFixed(decimals));
  const clamp = (next: number) => Math.min(max, Math.max(min, round(next)));
  const settle = () => {
    if (draft === null) return;
    setDraft(null);
    const current = emitted.current ?? value;
    emitted.current = null;
    const parsed = parseNumberText(draft);
    // An emptied field goes back to the stored value rather than saving a bound.
    if (parsed === null) return;
    const next = clamp(parsed);
    if (next !== current) onChange(next);
  };
  const stepBy = (delta: number) => {
    setDraft(null);
    emitted.current = null;
    onChange(clamp(value + delta));
  };
  return (
    <div className="inline-flex items-center rounded-lg border border-black/10 dark:border-white/10">
      <input
        type="number"
        aria-label={label}
        className="w-20 bg-transparent px-2 py-1 text-sm outline-none"
        value={draft ?? String(value)}
        min={min}
        max={max}
        step={step}
        onChange={(e) => {
          const text = e.target.value;
          setDraft(text);
          const parsed = parseNumberText(text);
          if (parsed === null || parsed < min || parsed > max) return;
          const next = round(parsed);
          if (next === (emitted.current ?? value)) return;
          emitted.current = next;
          onChange(next);
        }}
        onBlur={settle}
        onKeyDown={(e) => {
          if (e.key === "Enter") settle();
          if (e.key === "Escape") {
            setDraft(null);
            emitted.current = null;
          }
        }}
      />
      <div className="flex flex-col border-l border-black/10 dark:border-white/10">
        <button type="button" aria-label={t("增加数值")} disabled={value >= max} onClick={() => stepBy(step)}>
          <ChevronUp className="size-3" aria-hidden />
        </button>
        <button type="button" aria-label={t("减少数值")} disabled={value <= min} onClick={() => stepBy(-step)}>
          <ChevronDown className="size-3" aria-hidden />
        </button>
      </div>
    </div>
  );
}

export function Button({
  children,
  onClick,
  disabled,
  tone = "default",
  title,
  className,
}: {
  children: ReactNode;
  onClick?: () => void;
  disabled?: boolean;
  tone?: "default" | "primary" | "danger";
  title?: string;
  className?: string;
}) {
  return (
    <button
      type="button"
      title={title}
      disabled={disabled}
      onClick={onClick}
      className={twMerge(
        "inline-flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-sm font-medium transition-colors disabled:cursor-not-allowed disabled:opacity-50",
        FOCUS_RING,
        tone === "primary" && "bg-[var(--primary,#087eb0)] text-[var(--primary-foreground,#fff)] hover:brightness-110",
        tone === "danger" && "bg-red-600 text-white hover:bg-red-700",
        tone === "default" &&
          "border border-black/10 bg-white text-zinc-900 hover:bg-zinc-50 dark:border-white/10 dark:bg-zinc-800 dark:text-zinc-100 dark:hover:bg-zinc-700",
        className,
      )}
    >
      {children}
    </button>
  );
}

/**
 * A check box drawn like the other accent controls. It stays a native input
 * (keyboard, labels and forms behave as usual); `mixed` shows the partly
 * selected state.
 */
export function Checkbox({
  checked,
  mixed = false,
  onChange,
  className,
  ...rest
}: {
  checked: boolean;
  mixed?: boolean;
  onChange: () => void;
  className?: string;
} & Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "checked" | "onChange" | "className">) {
  return (
    <span className={twMerge("relative inline-flex size-4 shrink-0", className)}>
      <input
        {...rest}
        type="checkbox"
        data-settings-checkbox=""
        checked={checked}
        ref={(el) => {
          if (el !== null) el.indeterminate = mixed && !checked;
        }}
        onChange={onChange}
        className={twMerge(
          "peer size-4 cursor-pointer appearance-none rounded-[5px] border border-zinc-400 bg-white transition-colors",
          "checked:border-[var(--primary,#087eb0)] checked:bg-[var(--primary,#087eb0)]",
          "indeterminate:border-[var(--primary,#087eb0)] indeterminate:bg-[var(--primary,#087eb0)]",
          "disabled:cursor-not-allowed disabled:opacity-50 dark:border-zinc-500 dark:bg-zinc-900",
          FOCUS_RING,
        )}
      />
      <Check
        aria-hidden
        strokeWidth={3}
        className="pointer-events-none absolute inset-0.5 hidden size-3 text-[var(--primary-foreground,#fff)] peer-checked:block"
      />
      <Minus
        aria-hidden
        strokeWidth={3}
        className="pointer-events-none absolute inset-0.5 hidden size-3 text-[var(--primary-foreground,#fff)] peer-indeterminate:block"
      />
    </span>
  );
}
