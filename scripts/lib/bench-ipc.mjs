// The body of scripts/bench-ipc: runs inside the Wine environment that the script set up.
// Each sample is one invoke awaited inside the page (performance.now() around it), so it
// covers the page module, the WebSocket, the routing on the back end's main thread and
// the answer's way back; the calls are sequential, never overlapping.
//
// The floor is a bare echo over the same path: a second socket of the same page (the same
// token and Origin checks) sends {"kind":"echo"} frames, which the back end answers on the
// socket's own thread. Each command's median is printed as a multiple of the echo's.

import { withLaunchpadPage, wholeNumberOption as option } from "./bench-backend.mjs";

const count = option("--count", 2000);
const warmup = option("--warmup", 100);

const BENCHMARKS = [
  {
    label: "get_layout_payload (missing key)",
    cmd: "get_layout_payload",
    args: { key: "bench.ipc.missing-key" },
    goal: 5,
  },
  { label: "plugin:app|version", cmd: "plugin:app|version", args: {}, goal: 3 },
  { label: "get_main_window_always_on_top_enabled", cmd: "get_main_window_always_on_top_enabled", args: {} },
];

function percentile(sorted, fraction) {
  const index = Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1);
  return sorted[Math.max(0, index)];
}

// Prints one line of figures and gives the median.
function report(label, samples, failures) {
  const sorted = [...samples].sort((a, b) => a - b);
  const ms = (value) => `${value.toFixed(3)} ms`;
  const mean = sorted.reduce((sum, value) => sum + value, 0) / sorted.length;
  console.log(
    `${label.padEnd(34)} n=${sorted.length}  min ${ms(sorted[0])}  median ${ms(percentile(sorted, 0.5))}  ` +
      `p95 ${ms(percentile(sorted, 0.95))}  max ${ms(sorted[sorted.length - 1])}  mean ${ms(mean)}` +
      (failures > 0 ? `  (${failures} rejected)` : ""),
  );
  return percentile(sorted, 0.5);
}

await withLaunchpadPage(async (page) => {

  console.log(`IPC round trips, ${count} sequential invokes each after ${warmup} warm-up calls:`);
  const echo = await page.evaluate(
    async ({ count, warmup }) => {
      const path = location.pathname.replace(/[^/]*$/, "ipc");
      const socket = new WebSocket(`ws://${location.host}${path}`);
      await new Promise((resolve, reject) => {
        socket.onopen = resolve;
        socket.onerror = () => reject(new Error("the echo socket did not open"));
      });
      let waiting = null;
      socket.onmessage = (message) => {
        const frame = JSON.parse(message.data);
        if (frame.kind === "echo" && waiting && frame.id === waiting.id) waiting.resolve();
      };
      let id = 0;
      const once = () =>
        new Promise((resolve) => {
          id += 1;
          waiting = { id, resolve };
          socket.send(JSON.stringify({ kind: "echo", id }));
        });
      for (let i = 0; i < warmup; i++) await once();
      const samples = [];
      for (let i = 0; i < count; i++) {
        const start = performance.now();
        await once();
        samples.push(performance.now() - start);
      }
      socket.close();
      return samples;
    },
    { count, warmup },
  );
  const echoMedian = report("echo (socket floor)", echo, 0);
  for (const { label, cmd, args, goal } of BENCHMARKS) {
    const { samples, failures } = await page.evaluate(
      async ({ cmd, args, count, warmup }) => {
        const invoke = window.__PINNACOVE__.invoke;
        let failures = 0;
        const once = async () => {
          try {
            await invoke(cmd, args);
          } catch {
            failures += 1;
          }
        };
        for (let i = 0; i < warmup; i++) await once();
        failures = 0;
        const samples = [];
        for (let i = 0; i < count; i++) {
          const start = performance.now();
          await once();
          samples.push(performance.now() - start);
        }
        return { samples, failures };
      },
      { cmd, args, count, warmup },
    );
    const median = report(label, samples, failures);
    const ratio = median / echoMedian;
    console.log(
      `${"".padEnd(34)} ${ratio.toFixed(2)}x the echo's median` +
        (goal ? ` (goal: within ${goal}x, ${ratio <= goal ? "met" : "missed"})` : ""),
    );
  }
});
