// Testing Library waits up to one second by default; a loaded machine (the
// native and Wine suites share it) can take longer than that to render a view
// the first time, so waits allow a few seconds. A value that never comes still
// fails, only later.
//
// A view that appears after an answer of the fake back end (most do, behind
// the language provider) is committed outside act, and React runs its passive
// effects (store subscriptions, window listeners) in a later scheduler task.
// Testing Library's wait ends on the DOM change with one timer tick, which a
// loaded machine can run before that task: the test then presses a key that no
// listener hears yet. Each wait therefore also lets the scheduler's queued
// tasks run (React's scheduler queues them with setImmediate; the real one is
// kept here, since fake timers replace the global).
//
// Files that run without a DOM (`@vitest-environment node`) render nothing;
// they skip loading Testing Library and React DOM here, which costs a worker
// more than most such files take to run.
export {};

if (typeof document !== "undefined") {
  const { configure } = await import("@testing-library/react");
  const realSetImmediate = globalThis.setImmediate;

  configure((existing) => ({
    asyncUtilTimeout: 4000,
    asyncWrapper: (cb) =>
      existing.asyncWrapper(async () => {
        const result = await cb();
        await new Promise<void>((resolve) => realSetImmediate(() => resolve()));
        return result;
      }),
  }));
}
