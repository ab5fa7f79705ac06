// Web and mail addresses opened in the system's default handler
// ("plugin:opener|open_url"). The back end opens only mailto:, tel:, http://
// and https:// addresses and rejects anything else with its own message.

import type { Invoke } from "./log";

export interface Opener {
  /** Opens `url` with the handler the system has for its scheme. */
  openUrl(url: string): Promise<void>;
}

export function createOpener(invoke: Invoke): Opener {
  return {
    async openUrl(url) {
      await invoke<null>("plugin:opener|open_url", { url });
    },
  };
}
