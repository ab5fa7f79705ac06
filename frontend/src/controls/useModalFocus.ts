// What every modal dialog shares: the first focus, Tab and
// Shift+Tab kept inside, Escape handed to the owner, the page's scrolling
// locked, and the focus given back on close.

import { useEffect, useRef, type RefObject } from "react";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focusableIn(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => !el.hasAttribute("disabled") && el.getAttribute("aria-hidden") !== "true",
  );
}

export interface ModalFocusOptions {
  /** Focused when the modal opens; the first control otherwise. */
  initialFocus?: RefObject<HTMLElement | null>;
  onEscape: () => void;
  lockScroll?: boolean;
  /** False while a modal opened above this one takes the keys. */
  active?: boolean;
}

export function useModalFocus(container: RefObject<HTMLElement | null>, options: ModalFocusOptions): void {
  const onEscape = useRef(options.onEscape);
  onEscape.current = options.onEscape;
  const active = useRef(options.active ?? true);
  active.current = options.active ?? true;
  const initialFocus = options.initialFocus;
  const lockScroll = options.lockScroll ?? true;

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const root = container.current;
    const first = initialFocus?.current ?? (root !== null ? focusableIn(root)[0] : undefined);
    first?.focus();
    const overflow = document.body.style.overflow;
    if (lockScroll) document.body.style.overflow = "hidden";

    const onKeyDown = (event: KeyboardEvent) => {
      const box = container.current;
      if (box === null || !active.current) return;
      // A modal opened above this one handles its own keys.
      if (event.target instanceof Node && !box.contains(event.target) && event.target !== document.body) return;
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        onEscape.current();
        return;
      }
      if (event.key !== "Tab") return;
      const items = focusableIn(box);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const index = items.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (index <= 0 ? items.length - 1 : index - 1) : index === items.length - 1 ? 0 : index + 1;
      event.preventDefault();
      items[next]!.focus();
    };
    document.addEventListener("keydown", onKeyDown, true);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      if (lockScroll) document.body.style.overflow = overflow;
      if (previous !== null && previous.isConnected) previous.focus();
    };
    // Runs once per opening: the refs are read when the modal mounts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
