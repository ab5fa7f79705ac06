// Prints the back end's log records into this page's console, so a page's
// devtools show what the back end did next to what the page did.

import type { EventHandler, UnlistenFn } from "../ipc";
import { LOG_EVENT } from "../ipc/events";

// ESC or the one-byte CSI, parameters, intermediates, final byte.
const ANSI_ESCAPE = /(?:\u001b\[|\u009b)[0-?]*[ -/]*[@-~]/g;

export function stripAnsi(text: string): string {
  return text.replace(ANSI_ESCAPE, "");
}

export type ConsoleLike = Pick<Console, "log" | "debug" | "info" | "warn" | "error">;

export function printLogRecord(record: { level: unknown; message: unknown }, out: ConsoleLike = console): void {
  const message = stripAnsi(String(record.message));
  switch (record.level) {
    case 1:
      out.log(message);
      return;
    case 2:
      out.debug(message);
      return;
    case 3:
      out.info(message);
      return;
    case 4:
      out.warn(message);
      return;
    case 5:
      out.error(message);
      return;
    default:
      throw new Error(`unknown log level ${String(record.level)}`);
  }
}

type Listen = <T>(event: string, handler: EventHandler<T>) => Promise<UnlistenFn>;

export function mirrorBackendLog(listen: Listen): Promise<UnlistenFn> {
  return listen<{ level: unknown; message: unknown }>(LOG_EVENT, (e) => printLogRecord(e.payload));
}
