import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";

vi.mock("./ipc", () => ({ invoke: () => new Promise(() => {}) }));
const { App, pageFromSearch } = await import("./App");

afterEach(cleanup);

describe("page selection", () => {
  it.each([
    ["", "launchpad"],
    ["?page=settings", "settings"],
    ["?page=wallpaper-viewer", "wallpaper-viewer"],
    ["?foo=1&page=settings", "settings"],
    ["?page=unknown", "launchpad"],
    ["?page=Settings", "launchpad"],
  ])("%j renders %s", (search, testId) => {
    expect(pageFromSearch(search)).toBe(testId);
    render(<App search={search} />);
    expect(screen.getByTestId(testId)).toBeTruthy();
    for (const other of ["launchpad", "settings", "wallpaper-viewer"].filter((t) => t !== testId)) {
      expect(screen.queryByTestId(other)).toBeNull();
    }
  });
});
