// @vitest-environment node
import { describe, expect, it } from "vitest";
import { cssUrl } from "./cssUrl";

describe("cssUrl", () => {
  it.each([
    ["data:image/png;base64,iVBORw0KGgo=", 'url("data:image/png;base64,iVBORw0KGgo=")'],
    // A quote or a backslash in the address cannot end the string early or escape what follows.
    ['data:image/svg+xml,<svg a="1">\\x', 'url("data:image/svg+xml,<svg a=\\22 1\\22 >\\5c x")'],
    ["a\nb", 'url("a\\a b")'],
  ])("%s", (address, value) => {
    expect(cssUrl(address)).toBe(value);
  });
});
