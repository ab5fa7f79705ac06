// Seeding a benchmark's launchpad with icons: small text files in the Wine prefix's C: drive,
// imported in one import_dropped_paths call from the launchpad page.

import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// Writes `count` target files into C:\<folder> of the current prefix. Returns their Windows
// paths and `remove`, which deletes the folder again.
export function writeIconTargets(folder, count) {
  const prefix = process.env.WINEPREFIX;
  if (!prefix) throw new Error("WINEPREFIX is not set (run through the scripts/bench-* wrapper)");
  const dir = join(prefix, "drive_c", folder);
  const names = Array.from({ length: count }, (_, i) => `Bench ${String(i + 1).padStart(4, "0")}.txt`);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const name of names) writeFileSync(join(dir, name), name);
  return {
    paths: names.map((name) => `C:\\${folder}\\${name}`),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

// Imports the targets through the page's bridge and prints how many arrived and how long it took.
export async function importIconTargets(page, targets) {
  const started = Date.now();
  const stats = await page.evaluate((paths) => window.__PINNACOVE__.invoke("import_dropped_paths", { paths }), targets.paths);
  console.log(`imported ${stats.imported_count} of ${targets.paths.length} icons in ${Date.now() - started} ms`);
  return stats;
}
