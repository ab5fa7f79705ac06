import { describe, expect, it, vi } from "vitest";
import { printLogRecord, stripAnsi } from "./logMirror";

describe("back-end log mirror", () => {
  it.each([
    [1, "log"],
    [2, "debug"],
    [3, "info"],
    [4, "warn"],
    [5, "error"],
  ] as const)("level %i prints with console.%s", (level, method) => {
    const out = { log: vi.fn(), debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
    printLogRecord({ level, message: "\u001b[33mWARN\u001b[0m careful" }, out);
    expect(out[method]).toHaveBeenCalledWith("WARN careful");
    expect(Object.values(out).filter((fn) => fn.mock.calls.length > 0)).toHaveLength(1);
  });

  it("rejects an unknown level", () => {
    expect(() => printLogRecord({ level: 9, message: "x" }, console)).toThrow("unknown log level 9");
  });

  it("strips both escape forms", () => {
    expect(stripAnsi("\u001b[1;31mred\u001b[0m \u009b2Kdone")).toBe("red done");
  });
});

describe("software drawing", () => {
  const canvasAnswering = (answer: () => unknown) => () => ({ getContext: answer });

  const contextNaming = (renderer: string, loseContext = vi.fn()) => ({
    RENDERER: 0x1f01,
    getExtension: (name: string) => (name === "WEBGL_lose_context" ? { loseContext } : name === "WEBGL_debug_renderer_info" ? {} : null),
    getParameter: (which: number) => (which === 0x9246 ? renderer : "WebKit WebGL"),
  });

  it.each([
    ["ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true],
    ["ANGLE (Microsoft, Microsoft Basic Render Driver (0x0000008C) Direct3D11 vs_5_0 ps_5_0, D3D11)", true],
    ["llvmpipe (LLVM 15.0.6, 256 bits)", true],
    ["ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 (0x00002503) Direct3D11 vs_5_0 ps_5_0, D3D11)", false],
    ["ANGLE (Intel, Intel(R) UHD Graphics 620 (0x00005917) Direct3D11 vs_5_0 ps_5_0, D3D11)", false],
  ])("the renderer %s draws in software: %s", async (renderer, software) => {
    const { drawsInSoftware } = await import("./softwareDrawing");
    const loseContext = vi.fn();
    const asked = vi.fn(() => contextNaming(renderer, loseContext));
    expect(drawsInSoftware(() => ({ getContext: asked }))).toBe(software);
    expect(asked).toHaveBeenCalledWith("webgl", { failIfMajorPerformanceCaveat: true });
    expect(loseContext).toHaveBeenCalledTimes(1);
  });

  it("counts a refused or failing WebGL context as software", async () => {
    const { drawsInSoftware } = await import("./softwareDrawing");
    expect(drawsInSoftware(canvasAnswering(() => null))).toBe(true);
    expect(
      drawsInSoftware(
        canvasAnswering(() => {
          throw new Error("no canvas");
        }),
      ),
    ).toBe(true);
  });

  it("marks the document only when drawing in software, and not after it was cancelled", async () => {
    vi.useFakeTimers();
    try {
      const { markSoftwareDrawing } = await import("./softwareDrawing");
      delete document.documentElement.dataset.drawing;
      markSoftwareDrawing(document, () => false);
      await vi.runAllTimersAsync();
      expect(document.documentElement.dataset.drawing).toBeUndefined();
      markSoftwareDrawing(document, () => true)();
      await vi.runAllTimersAsync();
      expect(document.documentElement.dataset.drawing).toBeUndefined();
      markSoftwareDrawing(document, () => true);
      await vi.runAllTimersAsync();
      expect(document.documentElement.dataset.drawing).toBe("software");
    } finally {
      vi.useRealTimers();
      delete document.documentElement.dataset.drawing;
    }
  });
});
