// The browser's own context menu would offer reload and inspect on every
// right click; only the program's own menu triggers may see the event.

export const CONTEXT_MENU_TRIGGER_ATTRIBUTE = "data-app-context-menu-trigger";

export function isInsideAppMenuTrigger(target: EventTarget | null): boolean {
  const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  return element?.closest(`[${CONTEXT_MENU_TRIGGER_ATTRIBUTE}="true"]`) != null;
}

export function installContextMenuGuard(doc: Document = document): () => void {
  const onContextMenu = (event: Event) => {
    if (!isInsideAppMenuTrigger(event.target)) event.preventDefault();
  };
  doc.addEventListener("contextmenu", onContextMenu, true);
  return () => doc.removeEventListener("contextmenu", onContextMenu, true);
}
