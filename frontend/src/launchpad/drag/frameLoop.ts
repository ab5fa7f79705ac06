// One animation-frame loop for everything a drag does per frame, in two
// phases: first the jobs that read the page (the controller's hit tests and
// the rectangles they need), then those that write styles (the ghost and its
// trail). A read after a style write would make the browser recalculate the
// page's style in the middle of the frame.
//
// The phases are two animation-frame callbacks of the same frame: the browser
// runs queued microtasks between them, so a React commit that a read job
// triggered (and the reorder slides it measures) also comes before the writes.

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

const browserFrames: FrameHost = { request: (fn) => void requestAnimationFrame(fn) };

/** The page's loop, shared by every view's drag. */
export const dragFrames = new FrameLoop(browserFrames);
