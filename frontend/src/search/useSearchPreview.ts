// The preview of the selected file hit; a slower answer for an earlier
// selection is dropped.

import { useEffect, useRef, useState } from "react";
import { invoke } from "../ipc";
import { errorText } from "../lib/errors";
import type { SearchPreview } from "./searchTypes";

export function useSearchPreview(path: string | null, enabled: boolean) {
  const [preview, setPreview] = useState<SearchPreview | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);

  useEffect(() => {
    const mine = ++generation.current;
    if (!enabled || path === null) {
      setPreview(null);
      setLoading(false);
      setError(null);
      return;
    }
    setLoading(true);
    setError(null);
    invoke<SearchPreview>("get_search_preview", { path }).then(
      (answer) => {
        if (mine !== generation.current) return;
        setPreview(answer);
        setLoading(false);
      },
      (err: unknown) => {
        if (mine !== generation.current) return;
        console.error("Failed to load search preview:", err);
        setPreview(null);
        setError(errorText(err));
        setLoading(false);
      },
    );
  }, [path, enabled]);

  return { preview, loading, error };
}
