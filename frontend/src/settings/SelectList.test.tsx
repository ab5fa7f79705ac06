import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { SelectList } = await import("./SelectList");
const { I18nProvider } = await import("../i18n");

const OPTIONS = [
  { value: "a", label: "Alpha" },
  { value: "b", label: "Bravo", disabled: true },
  { value: "c", label: "Charlie" },
  { value: "d", label: "Delta" },
];

function Harness({ initial, options = OPTIONS, onChange }: { initial: string | null; options?: typeof OPTIONS; onChange: (v: string) => void }) {
  const [value, setValue] = useState<string | null>(initial);
  return (
    <>
      <SelectList
        label="Letter"
        value={value}
        options={options}
        onChange={(next) => {
          onChange(next);
          setValue(next);
        }}
      />
      <input aria-label="elsewhere" />
    </>
  );
}

function renderList(initial: string | null, options = OPTIONS) {
  const onChange = vi.fn();
  render(
    <I18nProvider>
      <Harness initial={initial} options={options} onChange={onChange} />
    </I18nProvider>,
  );
  return onChange;
}

const focused = () => document.activeElement?.textContent ?? "";
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

async function openWith(key: string) {
  const button = await screen.findByRole("combobox", { name: "Letter" });
  button.focus();
  fireEvent.keyDown(button, { key });
  await screen.findByRole("listbox");
  // Radix moves focus to the highlighted option once the layer is placed.
  await waitFor(() => expect(document.activeElement?.getAttribute("role")).toBe("option"));
  return button;
}

/** Radix moves the focus in a timer after each arrow key. */
async function pressAndSettle(key: string) {
  press(key);
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
}

afterEach(cleanup);

describe("selection list", () => {
  it("opens on the chosen option, skips disabled ones, wraps at both ends and chooses with Enter", async () => {
    const onChange = renderList("c");
    const button = await openWith("Enter");
    expect(focused()).toBe("Charlie");
    await pressAndSettle("ArrowDown");
    expect(focused()).toBe("Delta");
    await pressAndSettle("ArrowDown");
    expect(focused()).toBe("Alpha");
    await pressAndSettle("ArrowDown");
    expect(focused()).toBe("Charlie");
    await pressAndSettle("ArrowUp");
    expect(focused()).toBe("Alpha");
    await pressAndSettle("ArrowUp");
    expect(focused()).toBe("Delta");
    await pressAndSettle("Home");
    expect(focused()).toBe("Alpha");
    await pressAndSettle("End");
    expect(focused()).toBe("Delta");
    press("Enter");
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
    expect(onChange).toHaveBeenCalledWith("d");
    expect(button.textContent).toBe("Delta");
    await waitFor(() => expect(document.activeElement).toBe(button));
  });

  it.each(["ArrowDown", "ArrowUp", " "])("opens with %j and Escape closes without choosing, focus back on the button", async (key) => {
    const onChange = renderList("a");
    const button = await openWith(key);
    expect(focused()).toBe("Alpha");
    press("Escape");
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
    expect(onChange).not.toHaveBeenCalled();
    await waitFor(() => expect(document.activeElement).toBe(button));
  });

  it.each([
    ["ArrowUp", "Delta"],
    ["ArrowDown", "Alpha"],
    ["Enter", "Alpha"],
  ])("without a chosen value, opening with %s starts at %s", async (key, first) => {
    renderList(null);
    await openWith(key);
    await waitFor(() => expect(focused()).toBe(first));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(focused()).toBe(first);
  });

  it("shows the placeholder without a value and the empty text without options", async () => {
    renderList(null, []);
    const button = await screen.findByRole("combobox", { name: "Letter" });
    expect(button.textContent).toBe("请选择");
    button.focus();
    fireEvent.keyDown(button, { key: "Enter" });
    const list = await screen.findByRole("listbox");
    expect(list.querySelectorAll('[role="option"]')).toHaveLength(0);
    expect(list.textContent).toContain("暂无可选项");
  });

  it("closes when the window loses focus", async () => {
    renderList("a");
    await openWith("Enter");
    act(() => {
      window.dispatchEvent(new Event("blur"));
    });
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
  });
});
