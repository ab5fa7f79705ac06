// @vitest-environment node
import { describe, expect, it } from "vitest";
import { looksLikeWebsite, normalizeWebsiteUrl, websiteHostname } from "./websiteAddress";

describe("website addresses", () => {
  it.each([
    ["  example.com ", "https://example.com/"],
    ["http://Example.COM/a b", "http://example.com/a%20b"],
    ["HTTPS://www.example.com", "https://www.example.com/"],
    ["ftp://example.com", ""],
    ["https://", ""],
    ["", ""],
    ["   ", ""],
    ["exa mple.com", ""],
  ])("normalizeWebsiteUrl(%j) = %j", (input, expected) => {
    expect(normalizeWebsiteUrl(input)).toBe(expected);
  });

  it.each([
    ["example.com", true],
    ["https://example.com/page.html", true],
    ["C:\\site\\index.html", false],
    ["d:/pages/index.html", false],
    ["\\\\server\\share\\page.html", false],
    ["/usr/share/doc/index.html", false],
    ["ftp://example.com", false],
    ["", false],
  ])("looksLikeWebsite(%j) = %s", (input, expected) => {
    expect(looksLikeWebsite(input)).toBe(expected);
  });

  it.each([
    ["www.Example.com/path", "example.com"],
    ["https://WWW.github.com", "github.com"],
    ["https://docs.example.org", "docs.example.org"],
    ["ftp://example.com", ""],
  ])("websiteHostname(%j) = %j", (input, expected) => {
    expect(websiteHostname(input)).toBe(expected);
  });
});
