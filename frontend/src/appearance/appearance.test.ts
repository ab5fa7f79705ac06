import { describe, expect, it, vi } from "vitest";
import { applyAppearance, applyThemeMode, backgroundImageUrl, blurRadiusPx, hexToOklch, normalizeOverlay, selectedForegroundColours, type Appearance } from "./appearance";
import { checkBackgroundFile, cropAspectRatio, extractAccentColor, scaledSize } from "./background";

const base: Appearance = {
  accentColor: "#087eb0",
  backgroundImage: "/wallpapers/cloud.png",
  backgroundOverlay: 11,
  backgroundBlur: 21,
  labelTone: "white",
  selectedForegroundTone: "white",
};

function freshRoot() {
  const el = document.createElement("div");
  return el;
}

describe("applyAppearance", () => {
  it("sets the accent, label and background variables", () => {
    const root = freshRoot();
    applyAppearance({ ...base, accentColor: "  #0F766E ", selectedForegroundTone: "black", labelTone: "black" }, root);
    expect(root.style.getPropertyValue("--primary")).toBe("#0f766e");
    expect(root.style.getPropertyValue("--ring")).toBe("#0f766e");
    expect(root.style.getPropertyValue("--primary-foreground")).toBe("#111827");
    expect(root.style.getPropertyValue("--accent-selected-foreground-light")).toMatch(/^oklch\(0\.420 0\.\d{3} \d+\.\d\)$/);
    expect(root.style.getPropertyValue("--launchpad-label-color")).toBe("#111827");
    // A dark label's outline is light, as its shadow is.
    expect(root.style.getPropertyValue("--launchpad-label-outline")).toBe("rgba(255, 255, 255, 0.45)");
    expect(root.style.getPropertyValue("--launchpad-background-overlay")).toBe("0.11");
    expect(root.style.getPropertyValue("--launchpad-background-blur")).toBe("8.4px");
    expect(root.style.getPropertyValue("--launchpad-background-image")).toContain("wallpapers/cloud.png");
    expect(root.dataset.launchpadBackground).toBe("custom");
  });

  it.each(["#abcde", "abcdef", ""])("removes every accent variable for %j", (accent) => {
    const root = freshRoot();
    applyAppearance(base, root);
    applyAppearance({ ...base, accentColor: accent }, root);
    for (const name of ["--appearance-accent", "--primary", "--primary-foreground", "--accent-selected-foreground-dark"]) {
      expect(root.style.getPropertyValue(name)).toBe("");
    }
  });

  it.each([
    ["a GIF", "data:image/gif;base64,AAAA"],
    ["no image", ""],
    ["an unknown path", "/elsewhere.png"],
    ["an oversized data URI", "data:image/png;base64," + "A".repeat(1_600_000)],
  ])(
    "drops the wallpaper for %s",
    (_, image) => {
      const root = freshRoot();
      applyAppearance(base, root);
      applyAppearance({ ...base, backgroundImage: image.slice(0, 2_000_000) }, root);
      expect(root.style.getPropertyValue("--launchpad-background-image")).toBe("");
      expect(root.dataset.launchpadBackground).toBeUndefined();
    },
  );

  it("keeps a quote in a stored data URI inside the wallpaper's address", () => {
    const root = freshRoot();
    applyAppearance({ ...base, backgroundImage: 'data:image/png;base64,AA");background:red;x:("' }, root);
    expect(root.style.getPropertyValue("--launchpad-background-image")).toBe('url("data:image/png;base64,AA\\22 );background:red;x:(\\22 ")');
  });

  it("clamps and rounds overlay and blur", () => {
    expect([95, 10.4, -3, Number.NaN, "5"].map(normalizeOverlay)).toEqual([90, 10, 0, 11, 11]);
    expect([21, 100, 150, 33].map(blurRadiusPx)).toEqual([8.4, 40, 40, 13.2]);
  });

  it("resolves built-in wallpapers against the page, not the server root", () => {
    expect(backgroundImageUrl("/wallpapers/cloud.png", "http://127.0.0.1:5000/w/tok/index.html?page=settings")).toBe(
      "http://127.0.0.1:5000/w/tok/wallpapers/cloud.png",
    );
    expect(backgroundImageUrl("data:image/png;base64,AA", "http://x/")).toBe("data:image/png;base64,AA");
  });
});

describe("accent colours", () => {
  it("converts to OKLCh", () => {
    const white = hexToOklch("#ffffff")!;
    expect(white.l).toBeCloseTo(1, 3);
    expect(white.c).toBeCloseTo(0, 3);
    const red = hexToOklch("#ff0000")!;
    expect(red.l).toBeCloseTo(0.628, 3);
    expect(red.c).toBeCloseTo(0.2577, 3);
    expect(red.h).toBeCloseTo(29.23, 1);
  });

  it("caps the chroma of the selected foregrounds", () => {
    expect(selectedForegroundColours("#ff0000")).toEqual({ light: "oklch(0.420 0.160 29.2)", dark: "oklch(0.820 0.120 29.2)" });
    expect(selectedForegroundColours("nope")).toBeNull();
  });
});

describe("theme", () => {
  it.each([
    ["dark", false, true],
    ["light", true, false],
    ["system", true, true],
    ["system", false, false],
    ["bogus", true, true],
  ])("mode %s with a dark system %s is dark: %s", (mode, systemDark, dark) => {
    vi.spyOn(window, "matchMedia").mockReturnValue({ matches: systemDark } as MediaQueryList);
    const root = freshRoot();
    applyThemeMode(mode, root);
    expect(root.classList.contains("dark")).toBe(dark);
  });
});

describe("background pipeline rules", () => {
  it.each([
    [4000, 3000, 1600, 1200],
    [1000, 500, 1000, 500],
    [5000, 1000, 1920, 384],
    [1, 100000, 1, 1200],
  ])("draws %ix%i at %ix%i", (w, h, sw, sh) => {
    expect(scaledSize(w, h)).toEqual({ width: sw, height: sh });
  });

  it.each([
    [1920, 1080, 1920 / 1080],
    [100, 1000, 0.5],
    [4000, 1000, 3],
    [0, 0, 16 / 9],
    [100, 0, 16 / 9],
    [-5, 10, 16 / 9],
  ])("crop ratio of %ix%i is %f", (w, h, ratio) => {
    expect(cropAspectRatio(w, h)).toBeCloseTo(ratio, 6);
  });

  it.each([
    [{ type: "image/gif", size: 10 }, "format"],
    [{ type: "image/png", size: 13 * 1024 * 1024 }, "file-size"],
  ])("refuses %j with %s", (file, code) => {
    expect(() => checkBackgroundFile(file)).toThrow(expect.objectContaining({ name: "BackgroundImageError", code }));
  });

  it("accepts a 12 MiB JPEG", () => {
    expect(() => checkBackgroundFile({ type: "image/jpeg", size: 12 * 1024 * 1024 })).not.toThrow();
  });
});

describe("accent extraction", () => {
  const fill = (rgba: number[], count = 64 * 64) => Array.from({ length: count }, () => rgba).flat();

  it.each([
    ["grey", fill([128, 128, 128, 255])],
    ["near white", fill([245, 248, 250, 255])],
    ["near black", fill([10, 5, 20, 255])],
    ["transparent red", fill([255, 0, 0, 100])],
  ])("finds no accent in %s pixels", (_, pixels) => {
    expect(extractAccentColor(pixels)).toBeNull();
  });

  it("takes the heaviest bucket and keeps a mid lightness colour", () => {
    const pixels = [...fill([30, 120, 200, 255], 3000), ...fill([200, 40, 40, 255], 1000)];
    expect(extractAccentColor(pixels)).toBe("#1e78c8");
  });

  it("darkens a light colour to the target lightness", () => {
    // lightness (255 + 153) / 510 = 0.8, pulled down to 0.62
    expect(extractAccentColor(fill([255, 153, 153, 255]))).toBe("#c67777");
  });
});
