// Website addresses as the icon entry dialog reads them. The back end applies
// the same rule when it stores an entry; this copy only decides what the form
// shows and sends.

const HAS_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;
const DRIVE_PATH = /^[A-Za-z]:[\\/]/;

function parseWebsite(text: string): URL | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  try {
    const url = new URL(HAS_SCHEME.test(trimmed) ? trimmed : `https://${trimmed}`);
    if ((url.protocol !== "http:" && url.protocol !== "https:") || url.hostname === "") return null;
    return url;
  } catch {
    return null;
  }
}

/** The address in the parser's normalised form, "https://" added when no scheme is given; "" when invalid. */
export function normalizeWebsiteUrl(text: string): string {
  return parseWebsite(text)?.href ?? "";
}

/** Paths (drive, network, rooted) are never websites, whatever they end in. */
export function looksLikeWebsite(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === "" || DRIVE_PATH.test(trimmed) || trimmed.startsWith("\\\\") || trimmed.startsWith("/")) return false;
  return parseWebsite(trimmed) !== null;
}

export function websiteHostname(text: string): string {
  const host = parseWebsite(text)?.hostname ?? "";
  return host.replace(/^www\./i, "");
}
