// Names shown for file-system paths before the back end has read them.

const SEPARATORS = /[\\/]+$/;

/**
 * The file name of a path without its last extension, unless nothing would
 * remain (".gitignore" stays as it is). A path that ends with a separator
 * names a folder, whose own name is kept whole.
 */
export function pathDisplayName(path: string): string {
  const trimmed = path.trim();
  const isFolder = SEPARATORS.test(trimmed);
  const bare = trimmed.replace(SEPARATORS, "");
  const segment = bare.slice(Math.max(bare.lastIndexOf("\\"), bare.lastIndexOf("/")) + 1);
  if (isFolder) return segment;
  const dot = segment.lastIndexOf(".");
  return dot > 0 ? segment.slice(0, dot) : segment;
}

/** A shell item such as "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}". */
export function isShellItemPath(path: string): boolean {
  const trimmed = path.trim();
  return trimmed.startsWith("::{") && trimmed.endsWith("}");
}
