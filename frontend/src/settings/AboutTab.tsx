// The "about" tab: identity as the running program reports it, the features,
// project links and a diagnostic text for issue reports.

import { useEffect, useRef, useState } from "react";
import { Bug, Copy, ExternalLink, FileText, FolderGit2 } from "lucide-react";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { readSetting } from "../stores/settings";
import { errorText } from "../lib/errors";
import { appInfo, openUrl } from "../lib/native";
import { DEFAULT_LAUNCHPAD_SHORTCUT, shortcutDisplayParts } from "../shortcut/shortcut";
import { Button, InlineCodeText } from "../controls/controls";

export const REPOSITORY_URL: string = import.meta.env.VITE_PINNACOVE_REPOSITORY_URL ?? "https://github.com/Zorvik/Pinnacove";
export const FRAMEWORK_NAME = "Pinnacove Framework";
const COPIED_MS = 1800;

export interface AppIdentity {
  name: string;
  version: string;
  identifier: string;
  frameworkVersion: string;
}

export const FALLBACK_IDENTITY: AppIdentity = {
  name: "Pinnacove",
  version: "1.0.9",
  identifier: "com.zorvik.pinnacove",
  frameworkVersion: "2",
};

/** Each answer or its fallback, and whether any request failed. */
export async function loadIdentity(source: { [K in keyof AppIdentity]: () => Promise<string> } = appInfo): Promise<{
  identity: AppIdentity;
  partial: boolean;
}> {
  const keys = ["name", "version", "identifier", "frameworkVersion"] as const;
  const answers = await Promise.allSettled(keys.map((key) => source[key]()));
  const identity = { ...FALLBACK_IDENTITY };
  let partial = false;
  answers.forEach((answer, i) => {
    if (answer.status === "fulfilled" && typeof answer.value === "string") identity[keys[i]!] = answer.value;
    else partial = true;
  });
  return { identity, partial };
}

export function diagnosticText(identity: AppIdentity, t: (text: string, params?: Record<string, string>) => string): string {
  return [
    `${identity.name} v${identity.version}`,
    t("Identifier: {identifier}", { identifier: identity.identifier }),
    t("Runtime: Pinnacove Framework {version}", { version: identity.frameworkVersion }),
    t("Search dependency: Installed Everything"),
    t("Update channel: GitHub Releases latest.json"),
  ].join("\n");
}

export function AboutTab() {
  const { t, language } = useI18n();
  const toast = useToast();
  const [identity, setIdentity] = useState<AppIdentity>(FALLBACK_IDENTITY);
  const [shortcutLine, setShortcutLine] = useState(() =>
    t("全局快捷键 {shortcut}", { shortcut: shortcutDisplayParts(DEFAULT_LAUNCHPAD_SHORTCUT) }),
  );
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const options = { key: "about-panel", title: t("关于") };

  useEffect(() => {
    let disposed = false;
    loadIdentity().then(
      ({ identity: loaded, partial }) => {
        if (disposed) return;
        setIdentity(loaded);
        if (partial) toast.error(t("部分应用信息未能读取，已使用当前项目的回退值。"), options);
      },
      (err: unknown) => {
        if (!disposed) toast.error(t("读取应用信息失败：{error}", { error: errorText(err) }), options);
      },
    );
    readSetting("launchpadShortcut").then(
      (shortcut) => {
        if (disposed) return;
        const shown = shortcutDisplayParts(shortcut) ?? t("未设置");
        setShortcutLine(t("全局快捷键 {shortcut}", { shortcut: shown }));
      },
      (err: unknown) => {
        console.error("Failed to load launchpad shortcut for about panel:", err);
        if (!disposed) setShortcutLine(t("全局快捷键可自定义"));
      },
    );
    return () => {
      disposed = true;
    };
    // Reloaded whenever the interface language changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [language]);

  useEffect(
    () => () => {
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const open = async (url: string, label: string) => {
    try {
      await openUrl(url);
      toast.info(t("已打开{label}。", { label: t(label) }), options);
    } catch (err) {
      toast.error(t("打开{label}失败：{error}", { label: t(label), error: errorText(err) }), options);
    }
  };

  const copy = async () => {
    if (typeof navigator.clipboard?.writeText !== "function") {
      toast.error(t("当前环境不支持复制诊断信息。"), options);
      return;
    }
    try {
      await navigator.clipboard.writeText(diagnosticText(identity, t));
      setCopied(true);
      // A second copy while the label shows does not extend it.
      if (copiedTimer.current === null) {
        copiedTimer.current = setTimeout(() => {
          copiedTimer.current = null;
          setCopied(false);
        }, COPIED_MS);
      }
      toast.success(t("已复制版本与诊断信息。"), options);
    } catch (err) {
      toast.error(t("复制诊断信息失败：{error}", { error: errorText(err) }), options);
    }
  };

  const features = [
    { title: "启动台", description: "用统一入口承接桌面常用应用，适合键盘优先和快速唤起场景。", note: shortcutLine },
    { title: "文件搜索", description: "搜索能力依赖已安装的 Everything，状态异常时会在设置页明确提示。", note: t("Installed Everything only") },
    { title: "图标库", description: "导入并管理启动台中的应用、文件和文件夹，支持隐藏、移出与智能整理。", note: t("统一图标库") },
    { title: "应用更新", description: "更新页读取 GitHub Releases 的 updater 清单，下载与安装过程可见。", note: t("GitHub Releases latest.json") },
  ];

  return (
    <div className="flex flex-col gap-5 pt-2" data-testid="settings-tab-about">
      <div className="grid gap-4 lg:grid-cols-[2fr_1fr]">
        <section className="rounded-2xl bg-white/80 p-6 shadow-sm dark:bg-zinc-900/70">
          <span className="rounded-full bg-zinc-100 px-2 py-0.5 text-xs dark:bg-zinc-800">{t("桌面启动、搜索与整理工具")}</span>
          <div className="mt-4 flex items-center gap-3">
            <img src="./logo.svg" alt="" className="size-12" />
            <div>
              <div data-testid="about-name" className="text-3xl font-semibold tracking-tight">
                {identity.name}
              </div>
              <div data-testid="about-version" className="text-sm text-zinc-500 dark:text-zinc-400">
                v{identity.version}
              </div>
            </div>
          </div>
          <p className="mt-4 text-sm text-zinc-600 dark:text-zinc-300">
            {t(
              "Pinnacove 把桌面启动、文件搜索、图标整理和应用更新收进一个统一入口里。关于页现在直接暴露版本、运行时和项目入口，方便你确认当前构建、提交反馈，或跳转查看发布记录。",
            )}
          </p>
          <dl data-testid="about-identity" className="mt-4 grid w-fit grid-cols-[auto_auto] gap-x-4 gap-y-1.5 text-xs">
            <dt className="text-zinc-500 dark:text-zinc-400">{t("标识符")}</dt>
            <dd data-testid="about-identifier" className="font-mono text-zinc-700 dark:text-zinc-200">
              {identity.identifier}
            </dd>
            <dt className="text-zinc-500 dark:text-zinc-400">{FRAMEWORK_NAME}</dt>
            <dd data-testid="about-framework-version" className="font-mono text-zinc-700 dark:text-zinc-200">
              {identity.frameworkVersion}
            </dd>
          </dl>
        </section>
        <div className="flex flex-col gap-4">
          <section className="rounded-2xl bg-white/80 p-4 shadow-sm dark:bg-zinc-900/70">
            <div className="text-sm">
              <span className="font-semibold">Pinna</span>
              <span className="font-light">cove</span> · {t("本地优先")}
            </div>
            <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{t("没有账号系统；主要设置、布局和搜索配置都保存在本地环境。")}</p>
          </section>
          <section className="rounded-2xl bg-white/80 p-4 shadow-sm dark:bg-zinc-900/70">
            <div className="text-xs text-zinc-500 dark:text-zinc-400">{t("支持入口")}</div>
            <div className="text-sm font-medium">{t("反馈直达项目")}</div>
            <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{t("仓库、Issue 和 Release 入口都放在这里，定位问题时不需要再找路径。")}</p>
          </section>
        </div>
      </div>

      <section>
        <div className="text-xs text-zinc-500 dark:text-zinc-400">{t("功能概览")}</div>
        <h2 className="text-base font-semibold">{t("当前构建包含的核心能力")}</h2>
        <div className="mt-3 grid gap-3 md:grid-cols-2">
          {features.map((feature) => (
            <div key={feature.title} className="rounded-xl bg-white/80 p-4 shadow-sm dark:bg-zinc-900/70">
              <div className="text-sm font-medium">{t(feature.title)}</div>
              <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{t(feature.description)}</p>
              <div className="mt-2 text-xs" data-testid={feature.title === "启动台" ? "about-shortcut" : undefined}>
                {feature.note}
              </div>
            </div>
          ))}
        </div>
      </section>

      <section>
        <div className="text-xs text-zinc-500 dark:text-zinc-400">{t("项目入口")}</div>
        <h2 className="text-base font-semibold">{t("仓库、发布和反馈入口")}</h2>
        <div className="mt-3 flex flex-wrap gap-2">
          <Button onClick={() => void open(REPOSITORY_URL, "GitHub 仓库")}>
            <FolderGit2 className="size-4" aria-hidden />
            {t("GitHub 仓库")}
          </Button>
          <Button onClick={() => void open(`${REPOSITORY_URL}/issues`, "问题反馈")}>
            <Bug className="size-4" aria-hidden />
            {t("提交问题")}
          </Button>
          <Button onClick={() => void open(`${REPOSITORY_URL}/releases`, "发布说明")}>
            <FileText className="size-4" aria-hidden />
            {t("发布说明")}
          </Button>
          <Button onClick={() => void copy()}>
            <Copy className="size-4" aria-hidden />
            {copied ? t("已复制") : t("复制诊断")}
          </Button>
        </div>
        <div className="mt-3 grid gap-3 md:grid-cols-2">
          <div className="rounded-xl bg-white/80 p-4 text-xs shadow-sm dark:bg-zinc-900/70">
            <div className="font-medium">{t("更新通道")}</div>
            <p className="mt-1 text-zinc-500 dark:text-zinc-400">
              <InlineCodeText text={t("当前 updater 设计为从 GitHub Releases 读取 latest.json 并完成签名校验与安装流程。")} />
            </p>
          </div>
          <div className="rounded-xl bg-white/80 p-4 text-xs shadow-sm dark:bg-zinc-900/70">
            <div className="font-medium">{t("诊断建议")}</div>
            <p className="mt-1 text-zinc-500 dark:text-zinc-400">
              {t("提交问题前，请先复制上方的诊断信息，并至少附上版本号、应用标识和 Pinnacove Framework 版本。")}
            </p>
          </div>
        </div>
        <button
          type="button"
          onClick={() => void open(REPOSITORY_URL, "项目主页")}
          className="mt-3 flex w-full items-center justify-between rounded-xl bg-white/80 p-4 text-left text-sm shadow-sm dark:bg-zinc-900/70"
        >
          <span>
            <span className="block text-xs text-zinc-500 dark:text-zinc-400">{t("项目主页")}</span>
            {REPOSITORY_URL.replace(/^https:\/\//, "")}
          </span>
          <ExternalLink className="size-4" aria-hidden />
        </button>
      </section>
    </div>
  );
}
