import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { IconTile } = await import("./IconTile");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { I18nProvider } = await import("../../i18n");

const icon = { id: "1", name: "Notes", path: "C:\\Users\\me\\Notes.lnk" };

// The language provider shows its children once the language is read.
async function renderTile() {
  render(
    <I18nProvider>
      <IconTile icon={icon} selectionKey="1" selectionMode={false} selected={false} onToggleSelect={() => {}} />
    </I18nProvider>,
  );
  await screen.findByRole("button", { name: "My notes" });
}

function startRenaming(): HTMLInputElement {
  act(() => iconStore.setState({ renameTriggerPath: icon.path }));
  // The field sits inside the tile's button, whose content is not exposed by role.
  const field = document.querySelector("input");
  if (field === null) throw new Error("no rename field");
  return field;
}

beforeEach(() => {
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE, customNames: { [icon.path]: "My notes" } });
  ipc.storeFor("customNames.json").data = {};
});
afterEach(cleanup);

describe("renaming an icon in place", () => {
  it("opens on the trigger with the display name selected and clears the trigger", async () => {
    await renderTile();
    const field = startRenaming();
    expect(field.value).toBe("My notes");
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, "My notes".length]);
    expect(field.maxLength).toBe(64);
    expect(iconStore.getState().renameTriggerPath).toBeNull();
  });

  const commits: Array<{ name: string; typed: string; finish: "Enter" | "blur"; expected: string | undefined }> = [
    { name: "Enter keeps a new name, trimmed", typed: "  Journal ", finish: "Enter", expected: "Journal" },
    { name: "leaving the field commits too", typed: "Journal", finish: "blur", expected: "Journal" },
    { name: "an empty text clears the custom name", typed: "   ", finish: "Enter", expected: undefined },
    { name: "the icon's own name clears the custom name", typed: "Notes", finish: "Enter", expected: undefined },
  ];
  it.each(commits)("$name", async ({ typed, finish, expected }) => {
    await renderTile();
    const field = startRenaming();
    fireEvent.change(field, { target: { value: typed } });
    if (finish === "Enter") fireEvent.keyDown(field, { key: "Enter" });
    else fireEvent.blur(field);
    expect(iconStore.getState().customNames[icon.path]).toBe(expected);
    expect(document.querySelector("input")).toBeNull();
  });

  it("Escape cancels, and a blur that follows it commits nothing", async () => {
    await renderTile();
    const field = startRenaming();
    fireEvent.change(field, { target: { value: "Journal" } });
    // The blur the field's removal brings arrives before the field is gone.
    act(() => {
      fireEvent.keyDown(field, { key: "Escape" });
      fireEvent.blur(field);
    });
    expect(iconStore.getState().customNames[icon.path]).toBe("My notes");
    expect(document.querySelector("input")).toBeNull();
  });

  it("keys and clicks inside the field stay in it", async () => {
    const onKey = vi.fn();
    await renderTile();
    document.addEventListener("keydown", onKey);
    const field = startRenaming();
    fireEvent.keyDown(field, { key: "a" });
    fireEvent.click(field);
    document.removeEventListener("keydown", onKey);
    expect(onKey).not.toHaveBeenCalled();
    expect(document.querySelector("input")).toBe(field);
  });
});
