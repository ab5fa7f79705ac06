import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";
import { icon } from "../drag/gridSketch";
import type { EntryCell, LauncherEntryBodyProps } from "./LauncherEntryBody";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);
// Counts the icon tiles' renders, drawing the real tile.
const tileRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("./IconTile", async (importOriginal) => {
  const real = await importOriginal<typeof import("./IconTile")>();
  return {
    ...real,
    IconTile: (props: Parameters<typeof real.IconTile>[0]) => {
      tileRenders.count += 1;
      return real.IconTile(props);
    },
  };
});
const { LauncherEntryBody } = await import("./LauncherEntryBody");

afterEach(cleanup);

const cell: EntryCell = { width: 76, height: 93, imageSize: 48, gap: 8, titleLines: "two", reorderAnimationMs: 280, fadeMs: 150 };
const item = icon("a");
const nothing = () => {};
const props = (patch: Partial<LauncherEntryBodyProps>): LauncherEntryBodyProps => ({
  item,
  span: { cols: 1, rows: 1 },
  cell,
  selectionMode: false,
  selected: false,
  highlighted: false,
  iconPreview: false,
  folderPreview: false,
  folderOpen: false,
  sharedLayoutActive: false,
  onToggleSelect: nothing,
  onOpenFolder: nothing,
  onLaunchIcon: nothing,
  onResizeFolder: nothing,
  onDissolveFolder: nothing,
  ...patch,
});

describe("LauncherEntryBody", () => {
  it("draws the folder preview over an icon without drawing the icon's tile again", () => {
    const { rerender } = render(<LauncherEntryBody {...props({})} />);
    const before = tileRenders.count;
    rerender(<LauncherEntryBody {...props({ iconPreview: true, folderPreview: true })} />);
    expect(document.querySelector("[data-folder-preview-surface='active']")).not.toBeNull();
    rerender(<LauncherEntryBody {...props({})} />);
    expect(document.querySelector("[data-folder-preview-surface='active']")).toBeNull();
    expect(tileRenders.count).toBe(before);
    // A change the tile shows still reaches it.
    rerender(<LauncherEntryBody {...props({ selectionMode: true })} />);
    expect(tileRenders.count).toBe(before + 1);
  });
});
