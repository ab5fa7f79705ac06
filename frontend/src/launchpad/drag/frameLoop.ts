// One animation-frame loop for everything a drag does per frame, in two
// phases: first the jobs that read the page (the controller's hit tests and
// the rectangles they need), then those that write styles (the ghost and its
// trail). A read after a style write would make the browser recalculate the
// page's style in the middle of the frame.
//
// The phases are two callbacks of the same frame with the queued microtasks
// run between them, so a React commit that a read job triggered (and the
// reorder slides it measures) also comes before the writes.

export type FrameJob = (now: number) => void;

export interface FrameHost {
  request(fn: (now: number) => void): void;
}

export class FrameLoop {
  private readonly reads = new Set<{ job: FrameJob }>();
  private readonly writes = new Set<{ job: FrameJob }>();
  private scheduled = false;

  constructor(private readonly host: FrameHost) {}

  /** Runs `job` once, in the read phase of the next frame. Returns its cancel. */
  read(job: FrameJob): () => void {
    const entry = { job };
    this.reads.add(entry);
    this.schedule();
    return () => void this.reads.delete(entry);
  }

  /** Runs `job` in the write phase of every frame until the returned stop is called. */
  write(job: FrameJob): () => void {
    const entry = { job };
    this.writes.add(entry);
    this.schedule();
    return () => void this.writes.delete(entry);
  }

  private schedule(): void {
    if (this.scheduled) return;
    this.scheduled = true;
    this.host.request((now) => this.runReads(now));
    this.host.request((now) => this.runWrites(now));
  }

  private runReads(now: number): void {
    const jobs = [...this.reads];
    this.reads.clear();
    for (const { job } of jobs) job(now);
  }

  private runWrites(now: number): void {
    this.scheduled = false;
    for (const entry of [...this.writes]) if (this.writes.has(entry)) entry.job(now);
    // A read requested during this frame's work waits for the next frame, as do the writes.
    if (this.reads.size > 0 || this.writes.size > 0) this.schedule();
  }
}

/**
 * The browser's frames for the loop, with one animation-frame callback a frame however many
 * callbacks were asked for: the later ones run as microtasks, each queued once the one before
 * it has returned, so the microtasks that one queued (a React commit) still run before the
 * next, as between two animation-frame callbacks. Each callback the browser runs is a task of
 * its own for the page, which costs a frame of a drag more than the microtask does.
 */
export class SharedFrames implements FrameHost {
  private batch: Array<(now: number) => void> | null = null;

  constructor(
    private readonly requestFrame: (fn: (now: number) => void) => void,
    private readonly queueMicrotask: (fn: () => void) => void,
  ) {}

  request(fn: (now: number) => void): void {
    if (this.batch === null) {
      const batch: Array<(now: number) => void> = [];
      this.batch = batch;
      this.requestFrame((now) => {
        // What is asked for from here on waits for the next frame, as in the browser.
        if (this.batch === batch) this.batch = null;
        this.run(batch, 0, now);
      });
    }
    this.batch.push(fn);
  }

  private run(batch: Array<(now: number) => void>, index: number, now: number): void {
    try {
      batch[index]!(now);
    } finally {
      // A callback that throws does not keep the later ones from running.
      if (index + 1 < batch.length) this.queueMicrotask(() => this.run(batch, index + 1, now));
    }
  }
}

const browserFrames: FrameHost = new SharedFrames(
  (fn) => void requestAnimationFrame(fn),
  (fn) => queueMicrotask(fn),
);

/** The page's loop, shared by every view's drag. */
export const dragFrames = new FrameLoop(browserFrames);
