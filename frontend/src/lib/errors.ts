// The back end rejects with plain strings; page code may throw Errors. Both
// end up in toasts and console lines, so one function renders either.

export function errorText(err: unknown): string {
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  try {
    return JSON.stringify(err) ?? String(err);
  } catch {
    return String(err);
  }
}
