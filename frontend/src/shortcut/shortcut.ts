// Text forms of the global launchpad shortcut: what is typed, what is sent to
// the back end (canonical) and what is shown (display).

export const DEFAULT_LAUNCHPAD_SHORTCUT = "Ctrl+Space";

const MODIFIER_NAMES: Readonly<Record<string, string>> = {
  control: "Ctrl",
  ctrl: "Ctrl",
  alt: "Alt",
  option: "Alt",
  shift: "Shift",
  super: "Super",
  command: "Super",
  cmd: "Super",
  commandorcontrol: "Ctrl",
  commandorctrl: "Ctrl",
  cmdorctrl: "Ctrl",
  cmdorcontrol: "Ctrl",
};

const KEY_CODE_NAMES: Readonly<Record<string, string>> = {
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  ArrowUp: "Up",
  Backquote: "`",
  Backslash: "\\",
  BracketLeft: "[",
  BracketRight: "]",
  CapsLock: "Caps Lock",
  Comma: ",",
  ContextMenu: "Menu",
  Delete: "Delete",
  Enter: "Enter",
  Equal: "=",
  Escape: "Esc",
  Home: "Home",
  Insert: "Insert",
  Minus: "-",
  PageDown: "Page Down",
  PageUp: "Page Up",
  Period: ".",
  PrintScreen: "Print Screen",
  Quote: "'",
  ScrollLock: "Scroll Lock",
  Semicolon: ";",
  Slash: "/",
  Space: "Space",
  Tab: "Tab",
};

/** Trimmed, no blanks around "+", other runs of white space as one blank. */
export function shortcutInputForm(text: string): string {
  return text.trim().replace(/\s*\+\s*/g, "+").replace(/\s+/g, " ");
}

export function keyName(part: string): string {
  const modifier = MODIFIER_NAMES[part.toLowerCase()];
  if (modifier !== undefined) return modifier;
  const named = KEY_CODE_NAMES[part];
  if (named !== undefined) return named;
  let m: RegExpExecArray | null;
  if ((m = /^Key([A-Za-z])$/.exec(part)) !== null) return m[1]!.toUpperCase();
  if ((m = /^Digit([0-9])$/.exec(part)) !== null) return m[1]!;
  if ((m = /^Numpad([0-9])$/.exec(part)) !== null) return `Num ${m[1]}`;
  if (/^[Ff][0-9]{1,2}$/.test(part)) return part.toUpperCase();
  return part.charAt(0).toUpperCase() + part.slice(1);
}

function keyNames(text: string): string[] {
  return text
    .split("+")
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map(keyName);
}

export function canonicalShortcut(text: string): string {
  return keyNames(text).join("+");
}

/** The shortcut as shown, or null when it has no key (shown as "not set"). */
export function shortcutDisplayParts(text: string): string | null {
  const names = keyNames(text);
  return names.length === 0 ? null : names.join(" + ");
}

// Codes of keys that can only be held, never be the main key.
const MODIFIER_CODES = new Set([
  "ControlLeft",
  "ControlRight",
  "ShiftLeft",
  "ShiftRight",
  "AltLeft",
  "AltRight",
  "MetaLeft",
  "MetaRight",
]);

export function isMainKeyCode(code: string): boolean {
  if (MODIFIER_CODES.has(code)) return false;
  if (KEY_CODE_NAMES[code] !== undefined) return true;
  return /^(Key[A-Z]|Digit[0-9]|Numpad[0-9]|F([1-9]|1[0-9]|2[0-4]))$/.test(code);
}

export interface RecordedKey {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export type RecordResult = { ok: true; shortcut: string } | { ok: false; error: "modifier" | "main-key" };

/** A key press while recording: the pending shortcut, or why it is refused. */
export function recordShortcut(key: RecordedKey): RecordResult {
  if (!key.ctrlKey && !key.altKey && !key.shiftKey) return { ok: false, error: "modifier" };
  if (!isMainKeyCode(key.code)) return { ok: false, error: "main-key" };
  const parts: string[] = [];
  if (key.ctrlKey) parts.push("Ctrl");
  if (key.altKey) parts.push("Alt");
  if (key.shiftKey) parts.push("Shift");
  parts.push(key.code);
  return { ok: true, shortcut: parts.join("+") };
}
