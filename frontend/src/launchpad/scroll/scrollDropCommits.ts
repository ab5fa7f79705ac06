// What the scroll view does with the groups once the drag engine has made a
// folder from a drop on an icon. Kept apart from the component so the drag
// controller's compact mode can be driven through it in tests.

import type { DragState } from "../drag/dragController";
import type { ReorderMotion } from "../drag/reorderAnimations";
import type { ScrollGroup } from "../../layout/layoutPayload";
import { mergeScrollGroupsIntoFolder } from "./scrollGroupLayout";

/**
 * The target's group takes the new folder in the target's place and the dragged icons leave
 * every group. `commit` stores the groups and, when asked to, captures the tile positions
 * first; the target's captured place is then handed to the folder, which grows out of it.
 */
export function commitFolderCreateToGroups(
  groups: ScrollGroup[],
  drag: Pick<DragState, "scrollGroupOrder" | "draggingIds">,
  folderKey: string,
  targetId: string,
  motion: Pick<ReorderMotion, "handOver">,
  commit: (groups: ScrollGroup[], capture: boolean) => void,
): ScrollGroup[] {
  const next = mergeScrollGroupsIntoFolder(groups, drag.scrollGroupOrder ?? null, drag.draggingIds, targetId, folderKey);
  const changed = next !== groups;
  commit(next, changed);
  if (changed) motion.handOver(targetId, folderKey);
  return next;
}
