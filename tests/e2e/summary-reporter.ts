import type { FullResult, Reporter, TestCase } from "@playwright/test/reporter";

/** Ends the run with one plain "N passed, N failed" line for CI logs. */
export default class SummaryReporter implements Reporter {
  private readonly tests = new Set<TestCase>();

  onTestEnd(test: TestCase): void {
    this.tests.add(test);
  }

  onEnd(result: FullResult): void {
    let passed = 0;
    let failed = 0;
    let skipped = 0;
    for (const t of this.tests) {
      const outcome = t.outcome();
      if (outcome === "expected") passed++;
      else if (outcome === "skipped") skipped++;
      else failed++; // unexpected, and flaky (we run without retries)
    }
    // A run that broke outside any test (config, global setup, timeout) still fails.
    if (failed === 0 && result.status !== "passed") failed = 1;
    console.log(`${passed} passed, ${failed} failed${skipped > 0 ? `, ${skipped} skipped` : ""}`);
  }

  printsToStdio(): boolean {
    return true;
  }
}
