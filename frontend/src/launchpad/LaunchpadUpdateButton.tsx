// The launchpad's update button: hidden until the back end announces an update
// or remembers one for this version; a click opens the settings window on its
// update tab (replacing one already open), to come back to the launchpad
// afterwards.

import { RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { invoke, listen } from "../ipc";
import { UPDATE_AVAILABLE_EVENT } from "../ipc/events";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { openSettingsWindow } from "./settingsWindow";

interface UpdateAvailablePayload {
  body: string | null;
  version: string;
}

export function LaunchpadUpdateButton() {
  const { t } = useI18n();
  const toast = useToast();
  const [version, setVersion] = useState<string | null>(null);
  const [shown, setShown] = useState(false);

  useEffect(() => {
    let alive = true;
    const unlisten = listen<UpdateAvailablePayload>(UPDATE_AVAILABLE_EVENT, (event) => {
      if (!alive) return;
      setVersion(event.payload.version);
      setShown(true);
    });
    invoke<boolean>("check_persisted_update")
      .then((waiting) => {
        if (alive && waiting) setShown(true);
      })
      .catch(() => {});
    return () => {
      alive = false;
      void unlisten.then((stop) => stop());
    };
  }, []);

  if (!shown) return null;
  const open = () =>
    openSettingsWindow("update").catch((err: unknown) => {
      console.error("Failed to open settings window:", err);
      toast.error(t("无法打开设置窗口，请重试。"), { title: t("设置"), key: "settings-window" });
    });
  return (
    <button
      type="button"
      data-testid="launchpad-update-button"
      onClick={() => void open()}
      className="fixed bottom-4 right-4 z-40 flex items-center gap-2 rounded-full bg-sky-500/90 px-4 py-2 text-sm font-medium text-white shadow-lg hover:bg-sky-500"
    >
      <RefreshCw className="h-4 w-4" />
      {version ? t("检测到新版本 v{version}", { version }) : t("检查更新")}
    </button>
  );
}
