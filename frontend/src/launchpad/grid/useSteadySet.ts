// A set of ids that keeps its identity while its members stay the same, for memoised children:
// a drag derives its sets afresh at each publish, mostly with the same members.

import { useRef } from "react";

export function sameMembers(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const key of a) if (!b.has(key)) return false;
  return true;
}

/** `set`, or the one returned before when it has the same members. */
export function useSteadySet(set: ReadonlySet<string>): ReadonlySet<string> {
  const kept = useRef(set);
  if (kept.current !== set && !sameMembers(kept.current, set)) kept.current = set;
  return kept.current;
}
