// One organising session of the panel or the dialog: it keeps the layout from
// before the first run, runs `ai_organize_icons_agent` while it folds the
// run's progress events into steps, writes each answer as a preview layout,
// and ends by applying the preview or by writing the kept layout back.

import { useCallback, useEffect, useRef, useState } from "react";
import { invoke, listen, type UnlistenFn } from "../ipc";
import { AI_ORGANIZE_AGENT_EVENT } from "../ipc/events";
import { readLayoutStrict, writeLayout, writePersistedLayout, type PersistedLayout } from "../layout/layoutPayload";
import type { IconListItem } from "../layout/types";
import { errorText } from "../lib/errors";
import type { TranslateParams } from "../i18n/translate";
import { aiSettingsProblem, loadAiSettings, toCommandConfig, type AiSettings } from "./aiConfig";
import { buildOrganizedLayout, effectiveGroups, type AiGroup, type LayoutViewMode } from "./organizeLayout";
import { addWebsiteIcons, readAdditions } from "./websiteAdditions";

/** The payload of "ai-organize:agent-event". */
export interface AgentProgressEvent {
  runId: string;
  phase: string;
  message: string;
  detail?: string;
  token?: string;
  toolName?: string;
  usage?: { inputTokens: number; outputTokens: number; cachedTokens: number; totalTokens: number };
  at: number;
}

export interface OrganizeResult {
  run_id: string;
  groups: AiGroup[];
  leftover: string[];
}

export type StepStatus = "running" | "done" | "failed";

export interface RunStep {
  phase: string;
  /** The step's title, a source text of the dictionary. */
  title: string;
  /** The back end's own sentence for the latest event of the step. */
  message: string;
  detail?: string;
  status: StepStatus;
}

/** The title each phase of the progress events shows under. */
export const PHASE_TITLES: Readonly<Record<string, string>> = {
  started: "AI Agent 正在准备图标清单",
  context: "已读取历史整理偏好",
  reasoning: "模型正在规划整理策略",
  reasoningToken: "模型正在深度思考",
  request: "模型请求已发出",
  model: "正在请求模型生成草稿",
  token: "模型正在流式生成草稿",
  toolCall: "正在校验整理结果",
  toolResult: "工具调用已完成",
  usage: "模型用量已返回",
  draft: "整理草稿已生成",
  saved: "整理草稿已保存",
  fallback: "流式请求已降级重试",
  error: "运行过程中出现问题",
  failed: "AI Agent 请求失败",
  done: "AI Agent 已完成分析",
};

export const STOPPED_TEXT = "已停止生成。";

/**
 * Folds one event into the steps: fragments of one phase in a row make one
 * step, every other event a step of its own; the step before it is done.
 */
/** The model picked in the pane when the settings list it, else the settings' own. */
function modelForRun(settings: AiSettings, picked: string): string {
  return picked !== "" && settings.models.includes(picked) ? picked : settings.model;
}

export function foldStep(steps: readonly RunStep[], event: AgentProgressEvent): RunStep[] {
  const title = PHASE_TITLES[event.phase] ?? event.message;
  const failed = event.phase === "failed" || event.phase === "error";
  const last = steps[steps.length - 1];
  const streaming = event.phase === "token" || event.phase === "reasoningToken";
  if (streaming && last !== undefined && last.phase === event.phase) return steps as RunStep[];
  const closed = steps.map((step, i) => (i === steps.length - 1 && step.status === "running" ? { ...step, status: "done" as const } : step));
  const status: StepStatus = failed ? "failed" : event.phase === "done" ? "done" : "running";
  return [...closed, { phase: event.phase, title, message: event.message, detail: event.detail, status }];
}

export type RunPhase = "idle" | "running" | "preview" | "applying";

/** One message of the pane's conversation; `version` numbers the previews the answers made. */
export interface ChatMessage {
  role: "user" | "assistant";
  content: string;
  version?: number;
  /** An answer that did not come (stopped or failed); it is not sent back to the model. */
  stopped?: boolean;
  /** The answer still streaming in. */
  pending?: boolean;
}

/** The answer of `ai_chat`. */
export interface ChatResult {
  content: string;
  groups: AiGroup[];
  leftover: string[];
  website_additions?: unknown[];
  run_id?: string;
}

export interface OrganizeRunOptions {
  viewMode: LayoutViewMode;
  icons: readonly IconListItem[];
  customNames: Record<string, string>;
  onPreviewed?: () => void;
  onApplied?: () => void;
  /** Called with the whole conversation after each finished chat turn. */
  onConversation?: (messages: ChatMessage[]) => void;
  /** Shows a keyed message to the user; `tone` picks the toast's look. */
  notify: (tone: "success" | "error" | "info", message: string, params?: TranslateParams) => void;
}

function leafOf(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== "");
  return parts[parts.length - 1] ?? "";
}

/** The icon list the agent gets: ids, shown names, target file names and kinds; never whole paths. */
export function agentIcons(icons: readonly IconListItem[], customNames: Record<string, string>) {
  return icons.map((icon) => ({
    key: icon.id,
    name: customNames[icon.path] ?? icon.name,
    target_leaf: leafOf(icon.target_path || icon.path),
    item_type: icon.item_type ?? "",
  }));
}

/** A request id for `ai_cancel`; unique enough when the page has no secure random source. */
export function randomId(): string {
  try {
    if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  } catch {
    // Falls through to the time-based id.
  }
  return `${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

export function useOrganizeRun(options: OrganizeRunOptions) {
  const [phase, setPhase] = useState<RunPhase>("idle");
  const [steps, setSteps] = useState<RunStep[]>([]);
  const [streamText, setStreamText] = useState("");
  const [result, setResult] = useState<OrganizeResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [stopped, setStopped] = useState(false);
  const [models, setModels] = useState<{ settings: AiSettings | null; model: string }>({ settings: null, model: "" });

  const optionsRef = useRef(options);
  optionsRef.current = options;
  // Mirrors for the callbacks, which must not capture a stale render.
  const resultRef = useRef(result);
  resultRef.current = result;
  const modelRef = useRef(models.model);
  modelRef.current = models.model;
  // The layout from before the first preview; undefined while no preview is written.
  const snapshot = useRef<PersistedLayout | null | undefined>(undefined);
  const generation = useRef(0);
  const requestId = useRef<string | null>(null);
  const runIdOfEvents = useRef<string | null>(null);
  const phaseRef = useRef<RunPhase>("idle");
  const runKind = useRef<"organize" | "chat">("organize");
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const messagesRef = useRef<ChatMessage[]>([]);
  const setChat = (next: ChatMessage[]) => {
    messagesRef.current = next;
    setMessages(next);
  };
  const versions = useRef(0);
  const setRunPhase = (next: RunPhase) => {
    phaseRef.current = next;
    setPhase(next);
  };

  useEffect(() => {
    let disposed = false;
    loadAiSettings()
      .then((settings) => {
        if (!disposed) setModels({ settings, model: settings.model });
      })
      .catch((err: unknown) => console.error("Failed to load AI config:", err));
    return () => {
      disposed = true;
    };
  }, []);

  useEffect(() => {
    let unlisten: UnlistenFn | null = null;
    let disposed = false;
    listen<AgentProgressEvent>(AI_ORGANIZE_AGENT_EVENT, (event) => {
      const payload = event.payload;
      if (phaseRef.current !== "running" || typeof payload?.runId !== "string") return;
      // The run's id is known only from its events: the first one of a run claims it.
      if (runIdOfEvents.current === null) {
        // The organising agent opens with "started"; a chat run has no such event, its model call reports first.
        const claims =
          runKind.current === "chat" ? payload.runId.startsWith("chat-") : payload.phase === "started" && payload.runId.startsWith("icon-agent-");
        if (!claims) return;
        runIdOfEvents.current = payload.runId;
      }
      if (payload.runId !== runIdOfEvents.current) return;
      if (payload.phase === "token" && typeof payload.token === "string") setStreamText((text) => text + payload.token);
      setSteps((current) => foldStep(current, payload));
    })
      .then((fn) => {
        if (disposed) fn();
        else unlisten = fn;
      })
      .catch((err: unknown) => console.error("Failed to listen for AI organize events:", err));
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, []);

  const writePreview = useCallback(async (groups: readonly AiGroup[]) => {
    const { icons, viewMode } = optionsRef.current;
    const layout = buildOrganizedLayout({ icons, before: snapshot.current ?? null, groups, viewMode });
    await writeLayout(
      layout.items,
      layout.slots,
      layout.dockKeys,
      layout.pageSize,
      layout.columns,
      layout.geometryKey,
      layout.scrollGroups,
      viewMode,
    );
    return layout;
  }, []);

  /**
   * Creates and places the website icons a chat answer asked for. The layout a discard writes
   * back gets them too: they are in the library now, whatever becomes of the preview.
   */
  const addWebsites = useCallback(async (additions: unknown): Promise<boolean> => {
    const list = readAdditions(additions);
    if (list.length === 0) return false;
    const { viewMode, notify } = optionsRef.current;
    try {
      const outcome = await addWebsiteIcons(list, viewMode);
      if (snapshot.current !== undefined) snapshot.current = outcome.placeInto(snapshot.current);
      for (const failure of outcome.failed) console.error("Failed to add AI website icon:", failure.url, failure.error);
      if (outcome.failed.length > 0) notify("error", "操作失败，请稍后重试。");
      return outcome.added.length > 0;
    } catch (err) {
      console.error("Failed to place AI website icons:", err);
      notify("error", "操作失败，请稍后重试。");
      return false;
    }
  }, []);

  const start = useCallback(
    async (extraPrompt?: string) => {
      if (phaseRef.current === "running" || phaseRef.current === "applying") return;
      const { icons, customNames, viewMode, notify } = optionsRef.current;
      const run = ++generation.current;
      setError(null);
      setStopped(false);
      let settings: AiSettings;
      try {
        settings = await loadAiSettings();
      } catch (err) {
        console.error("Failed to load AI config:", err);
        setError(errorText(err));
        notify("error", "加载 AI 配置失败：{error}", { error: errorText(err) });
        return;
      }
      const model = modelForRun(settings, modelRef.current);
      if (aiSettingsProblem({ ...settings, model }) !== null) {
        setError("AI 配置不完整，请先到设置页填写接口地址、密钥和模型。");
        notify("error", "AI 配置不完整，请先到设置页填写接口地址、密钥和模型。");
        return;
      }
      if (icons.length === 0) {
        notify("info", "当前没有可整理的图标。");
        return;
      }
      if (snapshot.current === undefined) {
        try {
          snapshot.current = await readLayoutStrict(viewMode);
        } catch (err) {
          console.error("Failed to read launchpad layout:", err);
          setError(errorText(err));
          notify("error", "这次请求失败了，可以调整要求后重试。");
          return;
        }
      }
      if (run !== generation.current) return;
      const config = toCommandConfig(settings, model);
      const prompt = extraPrompt?.trim() ?? "";
      if (prompt !== "") config.custom_prompt = config.custom_prompt ? `${config.custom_prompt}\n${prompt}` : prompt;
      const id = `organize-${randomId()}`;
      requestId.current = id;
      runKind.current = "organize";
      runIdOfEvents.current = null;
      setSteps([]);
      setStreamText("");
      setRunPhase("running");
      try {
        const answer = await invoke<OrganizeResult>("ai_organize_icons_agent", {
          requestId: id,
          config,
          icons: agentIcons(icons, customNames),
        });
        if (run !== generation.current) return;
        const groups = answer.groups ?? [];
        const next = { run_id: answer.run_id, groups, leftover: answer.leftover ?? [] };
        resultRef.current = next;
        setResult(next);
        const layout = await writePreview(groups);
        if (run !== generation.current) return;
        setRunPhase("preview");
        if (layout.folderCount === 0) notify("info", "这次没有生成可用分组，可以换一个要求继续调整。");
        optionsRef.current.onPreviewed?.();
      } catch (err) {
        if (run !== generation.current) return;
        const text = errorText(err);
        console.error("Failed to organize icons with AI:", err);
        setRunPhase(resultRef.current !== null ? "preview" : "idle");
        if (text.includes(STOPPED_TEXT)) {
          setStopped(true);
          return;
        }
        setError(text);
        notify("error", "这次请求失败了，可以调整要求后重试。");
      } finally {
        if (requestId.current === id) requestId.current = null;
      }
    },
    [writePreview],
  );

  /**
   * One chat turn: the conversation goes to `ai_chat`, its answer streams into the last
   * message, and an answer that organised the icons becomes the next version of the preview.
   */
  const ask = useCallback(
    async (text: string) => {
      const request = text.trim();
      if (request === "" || phaseRef.current === "running" || phaseRef.current === "applying") return;
      const { viewMode, notify } = optionsRef.current;
      const run = ++generation.current;
      setError(null);
      setStopped(false);
      let settings: AiSettings;
      try {
        settings = await loadAiSettings();
      } catch (err) {
        console.error("Failed to load AI config:", err);
        notify("error", "加载 AI 配置失败：{error}", { error: errorText(err) });
        return;
      }
      const model = modelForRun(settings, modelRef.current);
      if (aiSettingsProblem({ ...settings, model }) !== null) {
        notify("error", "AI 配置不完整，请先到设置页填写接口地址、密钥和模型。");
        return;
      }
      if (snapshot.current === undefined) {
        try {
          snapshot.current = await readLayoutStrict(viewMode);
        } catch (err) {
          console.error("Failed to read launchpad layout:", err);
          setError(errorText(err));
          return;
        }
      }
      if (run !== generation.current) return;
      const history = [...messagesRef.current, { role: "user" as const, content: request }];
      setChat([...history, { role: "assistant", content: "", pending: true }]);
      const id = `chat-${randomId()}`;
      requestId.current = id;
      runKind.current = "chat";
      runIdOfEvents.current = null;
      setSteps([]);
      setStreamText("");
      setRunPhase("running");
      const finish = (reply: ChatMessage) => {
        const done = [...history, reply];
        setChat(done);
        optionsRef.current.onConversation?.(done);
      };
      try {
        const answer = await invoke<ChatResult>("ai_chat", {
          requestId: id,
          config: toCommandConfig(settings, model),
          messages: history.filter((m) => !m.stopped).map((m) => ({ role: m.role, content: m.content })),
        });
        if (run !== generation.current) return;
        const groups = answer.groups ?? [];
        if (answer.run_id !== undefined && groups.length > 0) {
          const next = { run_id: answer.run_id, groups, leftover: answer.leftover ?? [] };
          resultRef.current = next;
          setResult(next);
          await writePreview(groups);
          if (run !== generation.current) return;
          await addWebsites(answer.website_additions);
          versions.current += 1;
          finish({ role: "assistant", content: answer.content, version: versions.current });
          setRunPhase("preview");
          optionsRef.current.onPreviewed?.();
          return;
        }
        const added = await addWebsites(answer.website_additions);
        finish({ role: "assistant", content: answer.content });
        setRunPhase(resultRef.current !== null ? "preview" : "idle");
        if (added) optionsRef.current.onPreviewed?.();
      } catch (err) {
        if (run !== generation.current) return;
        const failure = errorText(err);
        console.error("Failed to chat with AI:", err);
        setRunPhase(resultRef.current !== null ? "preview" : "idle");
        if (failure.includes(STOPPED_TEXT)) {
          finish({ role: "assistant", content: STOPPED_TEXT, stopped: true });
          return;
        }
        setError(failure);
        finish({ role: "assistant", content: "这次请求失败了，可以调整要求后重试。", stopped: true });
      } finally {
        if (requestId.current === id) requestId.current = null;
      }
    },
    [writePreview, addWebsites],
  );

  /** Shows an earlier conversation (its preview versions are not restored). */
  const loadConversation = useCallback((conversation: readonly ChatMessage[]) => {
    if (phaseRef.current === "running" || phaseRef.current === "applying") return;
    versions.current = conversation.reduce((most, m) => Math.max(most, m.version ?? 0), 0);
    setChat(conversation.map((m) => ({ ...m, pending: false })));
  }, []);

  /** Stops the run at once: the back end is asked to cancel and the late answer is dropped. */
  const stop = useCallback(() => {
    if (phaseRef.current !== "running") return;
    generation.current += 1;
    const id = requestId.current;
    requestId.current = null;
    if (id !== null) invoke("ai_cancel", { requestId: id }).catch((err: unknown) => console.error("Failed to cancel AI request:", err));
    setSteps((current) => current.map((step) => (step.status === "running" ? { ...step, status: "failed" } : step)));
    if (runKind.current === "chat") {
      const kept = messagesRef.current.filter((m) => !m.pending);
      const done: ChatMessage[] = [...kept, { role: "assistant", content: STOPPED_TEXT, stopped: true }];
      setChat(done);
      optionsRef.current.onConversation?.(done);
    }
    setStopped(true);
    setRunPhase(resultRef.current !== null ? "preview" : "idle");
  }, []);

  /** Edits the proposed groups and rewrites the preview. */
  const editGroups = useCallback(
    (edit: (groups: AiGroup[]) => AiGroup[]) => {
      const result = resultRef.current;
      if (result === null || phaseRef.current !== "preview") return;
      const groups = edit(result.groups.map((group) => ({ ...group, icon_keys: [...group.icon_keys] })));
      const next = { ...result, groups };
      resultRef.current = next;
      setResult(next);
      writePreview(groups)
        .then(() => optionsRef.current.onPreviewed?.())
        .catch((err: unknown) => console.error("Failed to persist launchpad layout:", err));
    },
    [writePreview],
  );

  /** Applies the preview; groups of fewer than two icons are left out. Resolves to whether it applied. */
  const apply = useCallback(async (): Promise<boolean> => {
    const { icons, notify } = optionsRef.current;
    const result = resultRef.current;
    if (result === null || phaseRef.current !== "preview") {
      notify("error", "没有可应用的分组。");
      return false;
    }
    const eligible = new Set(icons.map((icon) => icon.id));
    const groups = effectiveGroups(result.groups, eligible);
    if (groups.length === 0) {
      notify("error", "没有可应用的分组。");
      return false;
    }
    setRunPhase("applying");
    try {
      const layout = await writePreview(groups);
      try {
        await invoke("ai_organize_record_apply", { runId: result.run_id, groups });
      } catch (err) {
        // The arrangement is applied; only the assistant's memory of it is missing.
        console.error("Failed to record AI organize apply:", err);
      }
      snapshot.current = undefined;
      resultRef.current = null;
      setResult(null);
      setRunPhase("idle");
      notify("success", "已应用 AI 整理：新建 {count} 个分组文件夹。", { count: layout.folderCount });
      optionsRef.current.onApplied?.();
      return true;
    } catch (err) {
      console.error("Failed to apply AI organize:", err);
      setRunPhase("preview");
      notify("error", "操作失败，请稍后重试。");
      return false;
    }
  }, [writePreview]);

  /** Writes the layout from before the first preview back, exactly as it was read. */
  const discard = useCallback(async () => {
    if (phaseRef.current === "running") stop();
    generation.current += 1;
    const kept = snapshot.current;
    snapshot.current = undefined;
    resultRef.current = null;
    setResult(null);
    setRunPhase("idle");
    if (kept === undefined) return;
    try {
      await writePersistedLayout(kept, optionsRef.current.viewMode);
      optionsRef.current.onPreviewed?.();
    } catch (err) {
      console.error("Failed to restore launchpad layout:", err);
      optionsRef.current.notify("error", "操作失败，请稍后重试。");
    }
  }, [stop]);

  // Leaving with a preview on screen (the host closed the pane or the dialog) restores the layout.
  const discardRef = useRef(discard);
  discardRef.current = discard;
  useEffect(
    () => () => {
      if (snapshot.current !== undefined || phaseRef.current === "running") void discardRef.current();
    },
    [],
  );

  const pendingGroups = result === null ? [] : result.groups;
  return {
    phase,
    steps,
    streamText,
    result,
    error,
    stopped,
    hasPreview: result !== null && (phase === "preview" || phase === "applying"),
    canApply: phase === "preview" && effectiveGroups(pendingGroups, new Set(options.icons.map((i) => i.id))).length > 0,
    models: models.settings?.models ?? [],
    model: models.model,
    setModel: (model: string) => setModels((current) => ({ ...current, model })),
    start,
    ask,
    messages,
    loadConversation,
    newConversation: () => {
      if (phaseRef.current === "running" || phaseRef.current === "applying") return;
      versions.current = 0;
      setChat([]);
    },
    stop,
    apply,
    discard,
    editGroups,
  };
}

