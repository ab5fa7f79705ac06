import { describe, expect, it } from "vitest";
import { emit, emitTo, exposeIpcGlobal, invoke, listen } from "./index";

describe("window.__PINNACOVE__", () => {
  it("exposes exactly the module's IPC calls", () => {
    const target = {} as Window;
    exposeIpcGlobal(target);
    expect(target.__PINNACOVE__).toEqual({ invoke, listen, emit, emitTo });
    expect(target.__PINNACOVE__!.invoke).toBe(invoke);
  });
});
