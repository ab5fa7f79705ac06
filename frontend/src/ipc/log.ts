// Page records into the back end's log file ("plugin:log|log"), so a field
// report carries what the page saw next to what the back end did.

export type LogLevelName = "trace" | "debug" | "info" | "warn" | "error";

// The back end's numeric levels.
export const LOG_LEVELS: Readonly<Record<LogLevelName, number>> = {
  trace: 1,
  debug: 2,
  info: 3,
  warn: 4,
  error: 5,
};

export interface LogOptions {
  /** Appended to the record's target: "webview:<location>". */
  location?: string;
}

export type LogFn = (message: string, options?: LogOptions) => Promise<void>;

export type Logger = Readonly<Record<LogLevelName, LogFn>>;

export type Invoke = <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export function createLogger(invoke: Invoke): Logger {
  const at =
    (level: LogLevelName): LogFn =>
    async (message, options) => {
      const args: Record<string, unknown> = { level: LOG_LEVELS[level], message };
      if (options?.location !== undefined) args.location = options.location;
      await invoke<null>("plugin:log|log", args);
    };
  return { trace: at("trace"), debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
}
