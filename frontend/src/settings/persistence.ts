// Shared between the general tab and the window frame: closing waits for the
// last window-persistence save, and a persistence just switched off means the
// launchpad is not brought back on close.

let pendingSave: Promise<unknown> = Promise.resolve();
let turnedOff = false;

export function setPendingPersistenceSave(save: Promise<unknown>): void {
  // Its failure is reported where it happens; closing only waits for it.
  save.catch(() => {});
  pendingSave = save;
}

/** Settles (never rejects) once the last persistence save has settled. */
export function waitForPendingPersistenceSave(): Promise<void> {
  return pendingSave.then(
    () => undefined,
    () => undefined,
  );
}

export function setPersistenceTurnedOff(value: boolean): void {
  turnedOff = value;
}

export function persistenceTurnedOff(): boolean {
  return turnedOff;
}

export function resetPersistenceState(): void {
  pendingSave = Promise.resolve();
  turnedOff = false;
}
