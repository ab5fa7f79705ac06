// The settings window's update tab: the configuration status, a check on
// request, the found version with its notes, and the download and install with
// the progress the back end reports.

import { useCallback, useEffect, useState } from "react";
import { invoke, listen } from "../ipc";
import { UPDATER_PROGRESS_EVENT } from "../ipc/events";
import { useI18n } from "../i18n";
import { errorText } from "../lib/errors";
import { Button } from "../controls/controls";

interface ConfigurationStatus {
  configured: boolean;
  currentVersion: string;
  target: string;
  endpoints: string[];
  message: string | null;
}

interface UpdateRecord {
  version: string;
  currentVersion: string;
  target: string;
  body: string | null;
  date: string | null;
}

interface CheckResult extends ConfigurationStatus {
  available: boolean;
  update: UpdateRecord | null;
}

type ProgressEvent =
  | { event: "started"; data: { content_length: number | null } }
  | { event: "progress"; data: { chunk_length: number; downloaded_length: number; content_length: number | null } }
  | { event: "installing" | "finished" | "beforeExit" }
  | { event: "error"; data: { message: string } };

type Phase =
  | { kind: "idle" }
  | { kind: "downloading"; downloaded: number; total: number | null }
  | { kind: "installing" }
  | { kind: "handedOver" }
  | { kind: "finished" }
  | { kind: "failed"; message: string };

/** The back end's text for a build made without a release endpoint (the page translates it). */
export const NOT_CONFIGURED_MESSAGE = "此版本没有设置更新来源，不会检查更新。";

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export function UpdateTab() {
  const { t } = useI18n();
  const [status, setStatus] = useState<ConfigurationStatus | null>(null);
  const [update, setUpdate] = useState<UpdateRecord | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [phase, setPhase] = useState<Phase>({ kind: "idle" });

  const refresh = useCallback(async () => {
    try {
      setStatus(await invoke<ConfigurationStatus>("get_updater_configuration_status"));
    } catch (err) {
      setNotice(t("读取更新配置失败：{error}", { error: errorText(err) }));
    }
  }, [t]);

  useEffect(() => {
    void refresh();
    const unlisten = listen<ProgressEvent>(UPDATER_PROGRESS_EVENT, ({ payload }) => {
      switch (payload.event) {
        case "started":
          setPhase({ kind: "downloading", downloaded: 0, total: payload.data.content_length });
          break;
        case "progress":
          setPhase({ kind: "downloading", downloaded: payload.data.downloaded_length, total: payload.data.content_length });
          break;
        case "installing":
          setPhase({ kind: "installing" });
          break;
        case "beforeExit":
          setPhase({ kind: "handedOver" });
          break;
        case "finished":
          setPhase({ kind: "finished" });
          break;
        case "error":
          setPhase({ kind: "failed", message: payload.data.message });
          break;
      }
    });
    return () => void unlisten.then((stop) => stop());
  }, [refresh]);

  const check = async () => {
    setBusy(true);
    try {
      const result = await invoke<CheckResult>("check_for_app_update");
      setStatus(result);
      setUpdate(result.update);
      setNotice(
        result.update
          ? t("发现新版本 v{version}，可以开始下载安装。", { version: result.update.version })
          : result.configured
            ? t("当前已是最新版本。")
            : t(result.message ?? NOT_CONFIGURED_MESSAGE),
      );
    } catch (err) {
      setNotice(errorText(err));
    } finally {
      setBusy(false);
    }
  };

  const install = async () => {
    setBusy(true);
    setPhase({ kind: "idle" });
    try {
      await invoke<null>("install_app_update");
    } catch (err) {
      setPhase({ kind: "failed", message: errorText(err) });
    } finally {
      setBusy(false);
    }
  };

  const configured = status?.configured === true;
  // Without a release endpoint nothing here can work; the reason stands under the buttons.
  const unavailable = status !== null && !configured;
  const unavailableReason = t("此版本不提供在线更新，因此无法检查或安装更新。");
  return (
    <div data-testid="settings-tab-update" className="space-y-4 pt-2">
      <h1 className="text-xl font-semibold">{t("更新")}</h1>
      {status === null ? (
        notice === null && <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("加载中...")}</p>
      ) : (
        <>
          <p data-testid="update-current">{t("当前版本 v{version}", { version: status.currentVersion })}</p>
          <p data-testid="update-configured">
            {configured
              ? t("更新能力已接入。检查结果会显示在右下角，下载安装时会在下方展示进度。")
              : t(status.message ?? NOT_CONFIGURED_MESSAGE)}
          </p>
        </>
      )}
      <div className="flex flex-wrap gap-2">
        <Button
          onClick={() => void check()}
          disabled={busy || !configured}
          tone="primary"
          title={unavailable ? unavailableReason : undefined}
        >
          {t("检查更新")}
        </Button>
        <Button
          onClick={() => void install()}
          disabled={busy || update === null}
          title={unavailable ? unavailableReason : update === null ? t("请先检查更新，发现新版本后才能下载安装。") : undefined}
        >
          {t("下载并安装")}
        </Button>
        <Button onClick={() => void refresh()} disabled={busy}>
          {t("刷新配置")}
        </Button>
      </div>
      {unavailable && (
        <p data-testid="update-unavailable" className="text-sm text-zinc-500 dark:text-zinc-400">
          {unavailableReason}
        </p>
      )}
      {notice && <p data-testid="update-notice">{notice}</p>}
      {update && (
        <section data-testid="update-found" className="space-y-1">
          <h2 className="font-medium">{t("检测到新版本 v{version}", { version: update.version })}</h2>
          <p className="text-sm opacity-70">
            {t("基于目标 {target}{dateSuffix}", {
              target: update.target,
              dateSuffix: update.date ? t("，发布时间 {date}", { date: update.date }) : "",
            })}
          </p>
          <p className="whitespace-pre-wrap text-sm">{update.body ?? t("当前更新没有附带发布说明。")}</p>
        </section>
      )}
      {phase.kind !== "idle" && (
        <section data-testid="update-progress" className="space-y-1">
          <h2 className="font-medium">{t("安装进度")}</h2>
          <p>{progressText(phase, t)}</p>
        </section>
      )}
    </div>
  );
}

function progressText(phase: Phase, t: ReturnType<typeof useI18n>["t"]): string {
  switch (phase.kind) {
    case "downloading":
      if (phase.total === null || phase.total === 0) return t("正在下载更新包");
      return t("已下载 {downloaded} / {total} ({percent}%)", {
        downloaded: formatBytes(phase.downloaded),
        total: formatBytes(phase.total),
        percent: Math.min(100, Math.floor((phase.downloaded / phase.total) * 100)),
      });
    case "installing":
      return t("正在启动安装程序");
    case "handedOver":
      return t("安装程序即将接管，应用会自动退出。");
    case "finished":
      return t("更新安装流程已完成");
    case "failed":
      return phase.message;
    default:
      return "";
  }
}
