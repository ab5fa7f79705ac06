import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";

const invoke = vi.fn();
vi.mock("../ipc", () => ({ invoke: (...args: unknown[]) => invoke(...args) }));

const { LaunchpadPage, layoutStatusText, errorText, LAYOUT_KEY } = await import("./LaunchpadPage");

beforeEach(() => {
  invoke.mockReset();
});
afterEach(cleanup);

describe("LaunchpadPage", () => {
  it.each([
    [null, "no stored layout"],
    ['{"v":9}', "stored layout: 7 bytes"],
    ["", "stored layout: 0 bytes"],
    ["é€", "stored layout: 5 bytes"], // counted as UTF-8, not UTF-16 units
  ])("asks for the stored layout and shows %j as %j", async (payload, status) => {
    invoke.mockResolvedValue(payload);
    render(<LaunchpadPage />);
    expect(screen.getByTestId("launchpad").textContent).toContain("Pinnacove");
    expect((await screen.findByTestId("layout-status")).textContent).toBe(status);
    expect(invoke).toHaveBeenCalledWith("get_layout_payload", { key: "pinnacove.launchpad.layout.v1" });
    expect(screen.queryByTestId("layout-error")).toBeNull();
  });

  it("shows the back end's error text and logs it", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    invoke.mockImplementation(() => Promise.reject("Layout key cannot be empty"));
    render(<LaunchpadPage />);
    expect((await screen.findByTestId("layout-error")).textContent).toBe("Layout key cannot be empty");
    expect(screen.queryByTestId("layout-status")).toBeNull();
    expect(error).toHaveBeenCalledWith("Failed to load layout:", "Layout key cannot be empty");
  });
});

describe("status and error text", () => {
  it("uses the storage key the back end keeps the layout under", () => {
    expect(LAYOUT_KEY).toBe("pinnacove.launchpad.layout.v1");
  });

  it("renders bytes with UTF-8 length", () => {
    expect(layoutStatusText("a".repeat(1000))).toBe("stored layout: 1000 bytes");
  });

  it.each([
    ["plain", "plain"],
    [new Error("wrapped"), "wrapped"],
    [{ code: 1 }, '{"code":1}'],
    [undefined, "undefined"],
  ])("errorText(%j) is %j", (input, text) => {
    expect(errorText(input)).toBe(text);
  });
});
