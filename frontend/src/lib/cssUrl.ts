// Addresses in style values.

/** `url("…")` for a style value; the quoted string keeps any quote or backslash in the address literal. */
export function cssUrl(address: string): string {
  return `url("${address.replace(/["\\\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}")`;
}
