// The page asks its reduced-motion query once and reads `matches` live; the query installed here
// follows `motion.reduce`, so a test can switch it between renders. Other queries go to the real
// matchMedia.
export function installReducedMotionQuery(): { reduce: boolean } {
  const motion = { reduce: false };
  const realMatchMedia = window.matchMedia.bind(window);
  window.matchMedia = (query: string) =>
    query.includes("prefers-reduced-motion")
      ? ({
          get matches() {
            return motion.reduce;
          },
          media: query,
          onchange: null,
          addEventListener: () => {},
          removeEventListener: () => {},
          addListener: () => {},
          removeListener: () => {},
          dispatchEvent: () => false,
        } as MediaQueryList)
      : realMatchMedia(query);
  return motion;
}
