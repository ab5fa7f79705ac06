import { describe, expect, it } from "vitest";
import { emit, emitTo, exposeIpcGlobal, getCurrentWindow, invoke, listen, loadStore, log } from "./index";

describe("window.__PINNACOVE__", () => {
  it("exposes exactly the module's IPC calls", () => {
    const target = {} as Window;
    exposeIpcGlobal(target);
    expect(target.__PINNACOVE__).toEqual({ invoke, listen, emit, emitTo, getCurrentWindow, loadStore, log });
    expect(target.__PINNACOVE__!.invoke).toBe(invoke);
    expect(target.__PINNACOVE__!.getCurrentWindow()).toBe(getCurrentWindow());
  });
});
