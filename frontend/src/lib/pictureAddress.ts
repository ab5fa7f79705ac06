// Short addresses for pictures that arrive as base64 data addresses (icon pictures). A tile that
// names its picture by a data address carries the whole text in its style: every clone of the
// tile (the page turn's copy of the old page) and every style resolution parses and copies
// kilobytes of address. A blob address of the same bytes is a few dozen characters, and the
// browser decodes the picture once for all tiles that show it.

/** At most this many pictures keep an address; the least recently asked for is let go. */
export const PICTURE_ADDRESS_LIMIT = 4096;

export interface BlobAddresses {
  create: (blob: Blob) => string;
  revoke: (address: string) => void;
}

const browserAddresses: BlobAddresses = {
  create: (blob) => URL.createObjectURL(blob),
  revoke: (address) => URL.revokeObjectURL(address),
};

const BASE64_DATA = /^data:([^;,]*)((?:;[^;,]*)*);base64,/i;

function decodeBase64Data(address: string): Blob | null {
  const head = BASE64_DATA.exec(address);
  if (head === null) return null;
  let text: string;
  try {
    text = atob(address.slice(head[0].length));
  } catch {
    return null;
  }
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return new Blob([bytes], { type: head[1] });
}

export class PictureAddresses {
  // Insertion order is recency: a hit is moved to the end.
  private readonly known = new Map<string, string>();

  constructor(
    private readonly addresses: BlobAddresses = browserAddresses,
    private readonly limit = PICTURE_ADDRESS_LIMIT,
  ) {}

  /** A blob address for a base64 data address; any other address (or an undecodable one) as it is. */
  of(address: string): string {
    const kept = this.known.get(address);
    if (kept !== undefined) {
      this.known.delete(address);
      this.known.set(address, kept);
      return kept;
    }
    const blob = decodeBase64Data(address);
    if (blob === null) return address;
    let short: string;
    try {
      short = this.addresses.create(blob);
    } catch {
      return address;
    }
    this.known.set(address, short);
    if (this.known.size > this.limit) {
      // A tile still showing the oldest keeps its decoded picture; only a new use would ask again.
      const [oldest, oldShort] = this.known.entries().next().value as [string, string];
      this.known.delete(oldest);
      this.addresses.revoke(oldShort);
    }
    return short;
  }
}

const shared = new PictureAddresses();

/** The page's short address for `address` (see PictureAddresses.of). */
export function pictureAddress(address: string): string {
  return shared.of(address);
}
