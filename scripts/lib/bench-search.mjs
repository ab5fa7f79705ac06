// The body of scripts/bench-search. With --write-fixture <file> it only writes the stand-in
// engine's fixture and exits; otherwise it runs inside the Wine environment that the script set
// up, with the stand-in installed from that fixture.
//
// Typing: each run types its own keyword (the IPC worker reuses the last first page, so a
// keyword is never searched twice), sending one search_files per letter on a fixed 30 ms grid
// without awaiting the earlier ones. The figure is the last letter's time from its send to its
// answer; every earlier letter must settle with EverythingBusy, soon after the next letter was
// sent (not after its engine reply), and before the last letter's answer. Pasting sends the
// whole keyword once. Snapshot: one get_complete_search_snapshot of up to 100,000 results,
// timed in the page until the parsed list is there.

import { writeFileSync } from "node:fs";

import { withLaunchpadPage, wholeNumberOption as option } from "./bench-backend.mjs";

const runs = option("--runs", 20);
const gap = option("--gap", 30);
const snapshots = option("--snapshots", 11);
const MATCHES = 120000;
const LETTERS = 12;

// Distinct keywords from a fixed seed: two per run (typed, pasted) and a warm-up pair.
function keywords(count) {
  let seed = 0x2545f491;
  const next = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return seed >>> 8;
  };
  const words = new Set();
  while (words.size < count) {
    let word = "";
    for (let i = 0; i < LETTERS; i++) word += String.fromCharCode(97 + (next() % 26));
    words.add(word);
  }
  return [...words];
}
const words = keywords(2 * runs + 2);
const snapshotWords = Array.from({ length: snapshots + 1 }, (_, i) => `snapshot${i}`);

const at = process.argv.indexOf("--write-fixture");
if (at >= 0) {
  const sets = new Set();
  for (const word of words) for (let i = 1; i <= word.length; i++) sets.add(word.slice(0, i));
  for (const word of snapshotWords) sets.add(word);
  writeFileSync(process.argv[at + 1], [...sets].map((word) => `set ${word} ${MATCHES}`).join("\n") + "\n");
  process.exit(0);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(1)} ms`;
const range = (values) => `median ${ms(median(values))}  min ${ms(Math.min(...values))}  max ${ms(Math.max(...values))}`;

async function typed(page, keyword) {
  return page.evaluate(
    async ({ keyword, gap }) => {
      const invoke = window.__PINNACOVE__.invoke;
      const start = performance.now();
      const calls = [];
      for (let i = 1; i <= keyword.length; i++) {
        const due = start + (i - 1) * gap;
        while (performance.now() < due) await new Promise((r) => setTimeout(r, Math.max(0, due - performance.now())));
        const sentAt = performance.now();
        calls.push(
          invoke("search_files", { query: { keyword: keyword.slice(0, i), limit: 50 } }).then(
            (value) => ({ letter: i, ok: true, sentAt, settledAt: performance.now(), total: value.totalResults }),
            (error) => ({ letter: i, ok: false, sentAt, settledAt: performance.now(), error: String(error?.message ?? error) }),
          ),
        );
      }
      return Promise.all(calls);
    },
    { keyword, gap },
  );
}

async function pasted(page, keyword) {
  return page.evaluate(async (keyword) => {
    const start = performance.now();
    const value = await window.__PINNACOVE__.invoke("search_files", { query: { keyword, limit: 50 } });
    return { ms: performance.now() - start, total: value.totalResults, items: value.items.length };
  }, keyword);
}

async function snapshot(page, keyword) {
  return page.evaluate(async (keyword) => {
    const start = performance.now();
    const items = await window.__PINNACOVE__.invoke("get_complete_search_snapshot", {
      query: { keyword, limit: 100000 },
    });
    const took = performance.now() - start;
    return { ms: took, items: items.length, bytes: JSON.stringify(items).length, last: items[items.length - 1]?.name };
  }, keyword);
}

await withLaunchpadPage(async (page) => {

  const status = await page.evaluate(() => window.__PINNACOVE__.invoke("start_search_runtime"));
  console.log(`runtime: ${JSON.stringify(status)}`);
  // Warm-up: one typed and one pasted keyword, not counted.
  await typed(page, words[0]);
  await pasted(page, words[1]);

  const lastLetter = [];
  const paste = [];
  const replacedAfterNext = [];
  const problems = [];
  for (let run = 0; run < runs; run++) {
    const calls = await typed(page, words[2 + 2 * run]);
    const last = calls[calls.length - 1];
    if (!last.ok || last.total !== MATCHES) problems.push(`run ${run}: last letter ${JSON.stringify(last)}`);
    lastLetter.push(last.settledAt - last.sentAt);
    for (const call of calls.slice(0, -1)) {
      if (call.ok || !call.error.startsWith("EverythingBusy")) problems.push(`run ${run}: letter ${call.letter} ${JSON.stringify(call)}`);
      if (call.settledAt > last.settledAt) problems.push(`run ${run}: letter ${call.letter} settled after the last`);
      replacedAfterNext.push(call.settledAt - calls[call.letter].sentAt);
    }
    const one = await pasted(page, words[3 + 2 * run]);
    if (one.total !== MATCHES) problems.push(`run ${run}: pasted total ${one.total}`);
    paste.push(one.ms);
  }
  console.log(`typing, ${runs} runs of ${LETTERS} letters ${gap} ms apart, ${MATCHES} matches for every prefix:`);
  console.log(`  last letter, send to answer   ${range(lastLetter)}`);
  console.log(`  pasted keyword                ${range(paste)}`);
  const ratio = median(lastLetter) / median(paste);
  console.log(`  ratio of medians ${ratio.toFixed(2)} (goal: within 1.2, ${ratio <= 1.2 ? "met" : "missed"})`);
  console.log(`  replaced letters settled after the next letter's send: ${range(replacedAfterNext)}`);
  console.log(problems.length === 0 ? "  every replaced letter settled with EverythingBusy, none after the last" : `  problems:\n    ${problems.join("\n    ")}`);

  await snapshot(page, snapshotWords[0]);
  const snaps = [];
  let shape;
  for (let i = 1; i <= snapshots; i++) {
    const one = await snapshot(page, snapshotWords[i]);
    snaps.push(one.ms);
    shape = one;
  }
  console.log(`snapshot, get_complete_search_snapshot limit 100,000 of ${MATCHES} matches, ${snapshots} rounds:`);
  console.log(`  ${range(snaps)} (goal: within 3000 ms, ${median(snaps) <= 3000 ? "met" : "missed"})`);
  console.log(`  carried to the page: ${shape.items} items, ${shape.bytes} bytes of JSON, last ${shape.last}`);
});
