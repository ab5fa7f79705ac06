import { useEffect, useState } from "react";
import { invoke } from "../ipc";

export const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";

type LayoutState =
  | { kind: "loading" }
  | { kind: "loaded"; payload: string | null }
  | { kind: "failed"; error: string };

/** The back end rejects with plain strings; anything else is rendered readably. */
export function errorText(err: unknown): string {
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  try {
    return JSON.stringify(err) ?? String(err);
  } catch {
    return String(err);
  }
}

export function layoutStatusText(payload: string | null): string {
  if (payload === null) return "no stored layout";
  // Byte count as stored by the back end, i.e. of the UTF-8 encoding.
  return `stored layout: ${new TextEncoder().encode(payload).length} bytes`;
}

export function LaunchpadPage() {
  const [state, setState] = useState<LayoutState>({ kind: "loading" });

  useEffect(() => {
    let active = true;
    invoke<string | null>("get_layout_payload", { key: LAYOUT_KEY }).then(
      (payload) => {
        if (active) setState({ kind: "loaded", payload: typeof payload === "string" ? payload : null });
      },
      (err: unknown) => {
        const text = errorText(err);
        console.error("Failed to load layout:", text);
        if (active) setState({ kind: "failed", error: text });
      },
    );
    return () => {
      active = false;
    };
  }, []);

  return (
    <main
      data-testid="launchpad"
      className="flex h-full flex-col items-center justify-center gap-4 bg-slate-900 text-slate-100"
    >
      <h1 className="text-4xl font-semibold tracking-tight">Pinnacove</h1>
      {state.kind === "loading" && <p className="text-slate-400">loading layout…</p>}
      {state.kind === "loaded" && (
        <p data-testid="layout-status" className="text-slate-300">
          {layoutStatusText(state.payload)}
        </p>
      )}
      {state.kind === "failed" && (
        <p data-testid="layout-error" role="alert" className="text-red-400">
          {state.error}
        </p>
      )}
    </main>
  );
}
