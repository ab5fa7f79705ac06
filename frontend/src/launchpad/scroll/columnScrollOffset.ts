// The content column's scroll offset as the drag's geometry needs it, read from the element
// only when it may have changed. Reading an element's offset makes the browser bring style
// and layout up to date first; a scroll event handler that read it would do so at every
// scroll step (the auto-scroll's among them), before the frame's own style work.

export interface ScrollingElement {
  scrollTop: number;
}

export class ColumnScrollOffset {
  private known = 0;
  private stale = true;

  constructor(private readonly element: () => ScrollingElement | null) {}

  /** A scroll event: the next `get` reads the element. */
  markScrolled(): void {
    this.stale = true;
  }

  /** The offset now; the one last known while there is no element. */
  get(): number {
    const el = this.element();
    if (this.stale && el !== null) {
      this.known = el.scrollTop;
      this.stale = false;
    }
    return this.known;
  }

  /**
   * Scrolls the column to `top` as the element clamps it, and tells whether the offset moved.
   * The write itself brings layout up to date, so reading the clamped offset back costs nothing
   * more.
   */
  scrollTo(top: number): boolean {
    const el = this.element();
    if (el === null) return false;
    const before = this.get();
    el.scrollTop = top;
    this.known = el.scrollTop;
    this.stale = false;
    return this.known !== before;
  }
}
