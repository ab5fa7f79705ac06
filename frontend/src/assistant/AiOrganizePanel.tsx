// The assistant's organising pane of the launchpad: presets and a request
// field start a run, its steps stream in, and the answer becomes a preview
// layout that the host saves ("保存预览", through the ref) or leaves.

import { useEffect, useImperativeHandle, useMemo, useRef, useState, type Ref } from "react";
import { ChevronsRight, History, MessageSquarePlus, Send, Sparkles, Square, X } from "lucide-react";
import { errorText } from "../lib/errors";
import { loadChatSessions, saveChatSession, sessionTitle, versionCount, type ChatSession } from "./chatSessions";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import type { IconListItem } from "../layout/types";
import { Button, TEXT_FIELD } from "../controls/controls";
import { GroupPreview } from "./GroupPreview";
import { RunSteps } from "./RunSteps";
import { STOPPED_TEXT, useOrganizeRun, type ChatMessage } from "./organizeRun";
import type { LayoutViewMode } from "./organizeLayout";

export interface AiOrganizePanelHandle {
  /** Applies the preview; resolves to whether it did. */
  applyPreview: () => Promise<boolean>;
}

export interface AiOrganizeRunState {
  canApply: boolean;
  applying: boolean;
  hasPreview: boolean;
}

export interface AiOrganizePanelProps {
  ref?: Ref<AiOrganizePanelHandle>;
  visible: boolean;
  layoutViewMode: LayoutViewMode;
  icons: readonly IconListItem[];
  customNames: Record<string, string>;
  onRunStateChange?: (state: AiOrganizeRunState) => void;
  onCollapse?: () => void;
  onClose?: () => void;
  onPreviewed?: () => void;
  onApplied?: () => void;
}

const TOAST = { key: "ai-organize", title: "AI 智能整理" } as const;

const PRESETS = [
  { title: "按用途整理", prompt: "生成稳定、克制的常用分类。" },
  { title: "工作优先", prompt: "先收拢开发、办公、设计和系统工具。" },
  { title: "精简分组", prompt: "只保留确定的大类，避免过度整理。" },
] as const;
const REFINE_PRESET = { title: "调整当前预览", prompt: "参考已有预览继续优化。" } as const;

export function AiOrganizePanel(props: AiOrganizePanelProps) {
  const { t } = useI18n();
  const toast = useToast();
  const [request, setRequest] = useState("");
  const [history, setHistory] = useState<ChatSession[] | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const sessionId = useRef(newSessionId());
  const saveConversation = (messages: ChatMessage[]) => {
    saveChatSession({ id: sessionId.current, title: sessionTitle(messages), updatedAt: Date.now(), messages })
      .then(setHistory)
      .catch((err: unknown) => {
        console.error("Failed to save AI chat session:", err);
        toast.error(t("会话保存失败：{error}", { error: errorText(err) }), { key: "ai-organize-session", title: t(TOAST.title) });
      });
  };
  const run = useOrganizeRun({
    onConversation: saveConversation,
    viewMode: props.layoutViewMode,
    icons: props.icons,
    customNames: props.customNames,
    onPreviewed: props.onPreviewed,
    onApplied: props.onApplied,
    notify: (tone, message, params) => toast[tone](t(message, params), { key: TOAST.key, title: t(TOAST.title) }),
  });

  useImperativeHandle(props.ref, () => ({ applyPreview: run.apply }), [run.apply]);

  const { onRunStateChange } = props;
  const applying = run.phase === "applying";
  useEffect(() => {
    onRunStateChange?.({ canApply: run.canApply, applying, hasPreview: run.hasPreview });
  }, [onRunStateChange, run.canApply, applying, run.hasPreview]);

  const names = useMemo(() => new Map(props.icons.map((icon) => [icon.id, props.customNames[icon.path] ?? icon.name])), [props.icons, props.customNames]);
  const running = run.phase === "running";
  const presets = run.hasPreview ? [...PRESETS, REFINE_PRESET] : PRESETS;
  const send = (prompt: string) => {
    if (running) return;
    void run.start(prompt);
  };
  const ask = () => {
    if (running || request.trim() === "") return;
    void run.ask(request);
    setRequest("");
  };
  const toggleHistory = () => {
    setHistoryOpen((open) => !open);
    if (history === null)
      loadChatSessions().then(setHistory, (err: unknown) => {
        console.error("Failed to load AI chat sessions:", err);
        setHistory([]);
      });
  };
  const newConversation = () => {
    run.newConversation();
    sessionId.current = newSessionId();
    setHistoryOpen(false);
  };
  const leftover = run.result?.leftover.length ?? 0;

  return (
    <aside
      data-ai-organize-sidebar=""
      data-testid="ai-organize-panel"
      hidden={!props.visible}
      className="flex h-full w-full flex-col bg-white/85 text-zinc-900 backdrop-blur-xl dark:bg-zinc-900/85 dark:text-zinc-100"
    >
      <header className="flex items-center gap-2 border-b border-black/5 px-4 py-3 dark:border-white/10">
        <Sparkles className="size-4 text-[var(--primary,#087eb0)]" aria-hidden />
        <h2 className="flex-1 text-sm font-semibold">{t("AI 智能整理")}</h2>
        {run.models.length > 0 ? (
          <select
            aria-label={t("切换模型")}
            title={t("切换模型")}
            className={`${TEXT_FIELD} max-w-40 py-1 text-xs`}
            value={run.model}
            disabled={running}
            onChange={(e) => run.setModel(e.target.value)}
          >
            {run.models.map((model) => (
              <option key={model} value={model}>
                {model}
              </option>
            ))}
          </select>
        ) : (
          <span className="text-xs text-zinc-500" title={t("还没有可选模型，请先到设置页填写模型名称。")}>
            {t("未配置模型")}
          </span>
        )}
        <button type="button" className="rounded-md p-1 hover:bg-black/5 dark:hover:bg-white/10" aria-label={t("会话历史")} title={t("会话历史")} aria-pressed={historyOpen} onClick={toggleHistory}>
          <History className="size-4" />
        </button>
        <button type="button" className="rounded-md p-1 hover:bg-black/5 dark:hover:bg-white/10" aria-label={t("新对话")} title={t("新对话")} disabled={running} onClick={newConversation}>
          <MessageSquarePlus className="size-4" />
        </button>
        <button type="button" className="rounded-md p-1 hover:bg-black/5 dark:hover:bg-white/10" aria-label={t("收起侧栏")} title={t("收起侧栏")} onClick={props.onCollapse}>
          <ChevronsRight className="size-4" />
        </button>
        <button type="button" className="rounded-md p-1 hover:bg-black/5 dark:hover:bg-white/10" aria-label={t("关闭")} title={t("关闭")} onClick={props.onClose}>
          <X className="size-4" />
        </button>
      </header>

      <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-4">
        {run.models.length === 0 && (
          <div className="rounded-xl border border-amber-500/30 bg-amber-50/80 p-3 text-sm dark:bg-amber-950/30">
            <div className="font-medium">{t("尚未配置 AI 模型。")}</div>
            <div className="mt-1 text-xs">{t("请先到「设置 → AI 助手」填写接口地址、密钥和模型。")}</div>
          </div>
        )}
        {historyOpen && (
          <section data-testid="ai-chat-history" className="flex flex-col gap-1.5 rounded-xl border border-black/5 p-2 dark:border-white/10">
            <h3 className="px-1 text-xs font-semibold text-zinc-500">{t("会话历史")}</h3>
            {history === null ? (
              <p className="px-1 text-xs text-zinc-500">{t("正在加载会话...")}</p>
            ) : history.length === 0 ? (
              <p className="px-1 text-xs text-zinc-500">{t("还没有保存的整理对话。")}</p>
            ) : (
              history.map((session) => (
                <button
                  key={session.id}
                  type="button"
                  disabled={running}
                  className="flex items-center justify-between gap-2 rounded-lg px-2 py-1.5 text-left text-sm hover:bg-black/5 dark:hover:bg-white/10"
                  onClick={() => {
                    sessionId.current = session.id;
                    run.loadConversation(session.messages);
                    setHistoryOpen(false);
                  }}
                >
                  <span className="truncate">{session.title || t("新的整理对话")}</span>
                  <span className="shrink-0 text-xs text-zinc-500">{t("{count} 版", { count: versionCount(session) })}</span>
                </button>
              ))
            )}
          </section>
        )}
        {run.messages.length > 0 && (
          <ol data-testid="ai-chat-messages" className="flex flex-col gap-2">
            {run.messages.map((message, index) => (
              <li
                key={index}
                data-chat-role={message.role}
                className={
                  message.role === "user"
                    ? "self-end rounded-2xl rounded-br-sm bg-[var(--primary,#087eb0)] px-3 py-2 text-sm text-[var(--primary-foreground,#fff)]"
                    : "self-start whitespace-pre-wrap rounded-2xl rounded-bl-sm bg-black/5 px-3 py-2 text-sm dark:bg-white/10"
                }
              >
                {message.pending ? run.streamText || t("正在回复") : message.stopped ? t(message.content) : message.content}
                {message.version !== undefined && (
                  <div className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{t("第 {index} 版", { index: message.version })}</div>
                )}
              </li>
            ))}
          </ol>
        )}
        {!running && !run.hasPreview && run.steps.length === 0 && run.messages.length === 0 && (
          <div>
            <div className="text-sm font-medium">{t("选择预设或输入要求开始整理")}</div>
            <div className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{t("你可以先生成一版布局，再继续对话要求 AI 调整。")}</div>
          </div>
        )}
        <div className="grid grid-cols-1 gap-2">
          {presets.map((preset) => (
            <button
              key={preset.title}
              type="button"
              disabled={running || run.phase === "applying"}
              onClick={() => send(preset.prompt)}
              className="rounded-xl border border-black/5 bg-white/70 px-3 py-2 text-left transition-colors hover:border-[var(--primary,#087eb0)] disabled:opacity-50 dark:border-white/10 dark:bg-zinc-800/60"
            >
              <div className="text-sm font-medium">{t(preset.title)}</div>
              <div className="text-xs text-zinc-500 dark:text-zinc-400">{t(preset.prompt)}</div>
            </button>
          ))}
        </div>
        {running && <div className="text-sm font-medium">{t("AI 正在分析图标...")}</div>}
        <RunSteps steps={run.steps} streamText={run.messages.some((m) => m.pending) ? "" : run.streamText} />
        {run.stopped && run.messages.length === 0 && <p className="text-sm text-zinc-500">{t(STOPPED_TEXT)}</p>}
        {run.error !== null && !running && (
          <p data-testid="ai-run-error" className="break-words text-sm text-red-600 dark:text-red-400">
            {t(run.error)}
          </p>
        )}
        {run.result !== null && run.hasPreview && (
          <section className="flex flex-col gap-2">
            <div className="flex items-baseline justify-between">
              <h3 className="text-sm font-semibold">{t("布局预览")}</h3>
              <span className="text-xs text-zinc-500">
                {t("{count} 个分组", { count: run.result.groups.length })}
                {leftover > 0 && ` · ${t("未整理 {count} 个图标", { count: leftover })}`}
              </span>
            </div>
            <GroupPreview groups={run.result.groups} names={names} editable={run.phase === "preview"} onEdit={run.editGroups} />
            <div className="flex justify-end gap-2">
              <Button disabled={applying} onClick={() => void run.discard().then(() => props.onClose?.())}>
                {t("不保存退出")}
              </Button>
              <Button tone="primary" disabled={!run.canApply || applying} onClick={() => void run.apply()}>
                {applying ? t("保存中...") : t("保存预览")}
              </Button>
            </div>
          </section>
        )}
      </div>

      <footer className="border-t border-black/5 p-3 dark:border-white/10">
        <div className="flex items-end gap-2">
          <textarea
            aria-label={t("输入整理要求")}
            placeholder={t("输入整理要求，Ctrl+Enter 发送")}
            className={`${TEXT_FIELD} min-h-16 flex-1 resize-none`}
            value={request}
            disabled={running}
            onChange={(e) => setRequest(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
                e.preventDefault();
                ask();
              }
            }}
          />
          {running ? (
            <Button tone="danger" onClick={run.stop}>
              <Square className="size-3.5" />
              {t("停止生成")}
            </Button>
          ) : (
            <Button tone="primary" disabled={run.phase === "applying" || request.trim() === ""} onClick={ask}>
              <Send className="size-3.5" />
              {t("发送")}
            </Button>
          )}
        </div>
      </footer>
    </aside>
  );
}

function newSessionId(): string {
  try {
    if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  } catch {
    // Falls through to the time-based id.
  }
  return `session-${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

export default AiOrganizePanel;
