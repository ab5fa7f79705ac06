// The website icons a chat answer asks for: each is created in the icon
// library (with the site's own picture when one is found) and then placed
// on the grid, in the dock or in a named folder of the stored layout.

import { invoke } from "../ipc";
import { readLayoutStrict, writePersistedLayout, type PersistedLayout } from "../layout/layoutPayload";
import { newFolderId, newIconKeys } from "../layout/slots";
import type { LayoutViewMode } from "./organizeLayout";

/** One element of "website_additions" in the answer of `ai_chat`. */
export interface WebsiteAddition {
  url: string;
  display_name: string;
  placement: string;
  folder_name?: string;
}

export interface AddedIcon {
  key: string;
  placement: "grid" | "dock" | "folder";
  folderName?: string;
}

type Item = { type: "icon"; key: string } | { type: "folder"; id: string; name: string; size: string; children: string[] };

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/** The answer's additions that can be placed; anything malformed is left out. */
export function readAdditions(value: unknown): WebsiteAddition[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is WebsiteAddition =>
      isObject(entry) &&
      typeof entry.url === "string" &&
      entry.url !== "" &&
      typeof entry.display_name === "string" &&
      typeof entry.placement === "string",
  );
}

/**
 * The stored layout with the new icons placed: "grid" after the last entry (in the last scroll
 * group in the scroll view), "dock" at the dock's end, "folder" into the folder of that name or,
 * when there is none, a new folder after the last entry. `present` lists the library's other
 * icons, which make up a layout that was never stored.
 */
export function placeAddedIcons(
  before: PersistedLayout | null,
  present: readonly string[],
  added: readonly AddedIcon[],
  newId: () => string,
): PersistedLayout {
  const addedKeys = new Set(added.map((icon) => icon.key));
  const layout: PersistedLayout = before
    ? {
        ...before,
        items: [...before.items],
        slots: before.slots === null ? null : [...before.slots],
        dockKeys: [...before.dockKeys],
        ...(before.scrollGroups && { scrollGroups: before.scrollGroups.map((g) => ({ ...g, itemIds: [...g.itemIds] })) }),
      }
    : {
        items: present.filter((key) => !addedKeys.has(key)).map((key) => ({ type: "icon", key })),
        slots: present.filter((key) => !addedKeys.has(key)),
        dockKeys: [],
      };
  const items = layout.items as Item[];
  const lastGroup = () => layout.scrollGroups?.[layout.scrollGroups.length - 1];
  const placeOuter = (slotKey: string) => {
    layout.slots?.push(slotKey);
    lastGroup()?.itemIds.push(slotKey);
  };
  const known = (key: string) =>
    layout.dockKeys.includes(key) ||
    items.some((item) => (item.type === "icon" ? item.key === key : Array.isArray(item.children) && item.children.includes(key)));

  for (const icon of added) {
    // An icon the layout already holds (an addition that was a duplicate) stays where it is.
    if (known(icon.key)) continue;
    if (icon.placement === "folder" && icon.folderName !== undefined) {
      const name = icon.folderName.trim();
      const folder = items.find((item): item is Extract<Item, { type: "folder" }> => item.type === "folder" && item.name.trim() === name);
      if (folder !== undefined) {
        const index = items.indexOf(folder);
        items[index] = { ...folder, children: [...folder.children, icon.key] };
        continue;
      }
      const id = newId();
      items.push({ type: "folder", id, name, size: "1x1", children: [icon.key] });
      placeOuter(`folder:${id}`);
      continue;
    }
    items.push({ type: "icon", key: icon.key });
    if (icon.placement === "dock") layout.dockKeys.push(icon.key);
    else placeOuter(icon.key);
  }
  return layout;
}

interface WebsiteIconAnswer {
  icon_base64?: string;
  icons?: string[];
}

async function websiteImage(url: string): Promise<string> {
  try {
    const answer = await invoke<WebsiteIconAnswer>("extract_website_icon", { url });
    return answer?.icons?.find((icon) => icon !== "") ?? answer?.icon_base64 ?? "";
  } catch (err) {
    // The icon is still made, with the library's own picture for a website.
    console.error("Failed to extract website icon:", err);
    return "";
  }
}

async function libraryIcons(): Promise<Array<{ id: string }>> {
  return (await invoke<Array<{ id: string }>>("get_icons", { iconSize: 48 })) ?? [];
}

export interface AdditionOutcome {
  added: AddedIcon[];
  /** The addresses whose icon could not be created, with the reason. */
  failed: Array<{ url: string; error: unknown }>;
  /** Places the added icons into another stored layout (the one a discard writes back). */
  placeInto: (layout: PersistedLayout | null) => PersistedLayout;
}

/** Creates the answer's website icons one after another and places them in the stored layout. */
export async function addWebsiteIcons(additions: readonly WebsiteAddition[], viewMode: LayoutViewMode): Promise<AdditionOutcome> {
  const added: AddedIcon[] = [];
  const failed: AdditionOutcome["failed"] = [];
  let keys = (await libraryIcons()).map((icon) => icon.id);
  for (const addition of additions) {
    try {
      const image = await websiteImage(addition.url);
      await invoke("create_icon_entry", {
        input: {
          displayName: addition.display_name,
          targetPath: addition.url,
          iconSource: "target",
          websiteIconBase64: image,
        },
      });
      const after = await libraryIcons();
      const [key] = newIconKeys(new Set(keys), after);
      keys = after.map((icon) => icon.id);
      if (key === undefined) continue; // already in the library
      const placement = addition.placement === "dock" || addition.placement === "folder" ? addition.placement : "grid";
      added.push({ key, placement, ...(addition.folder_name !== undefined && { folderName: addition.folder_name }) });
    } catch (err) {
      failed.push({ url: addition.url, error: err });
    }
  }
  const placeInto = (layout: PersistedLayout | null) => placeAddedIcons(layout, keys, added, newFolderId);
  if (added.length > 0) await writePersistedLayout(placeInto(await readLayoutStrict(viewMode)), viewMode);
  return { added, failed, placeInto };
}
