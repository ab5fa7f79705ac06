// The settings window's "ai" tab: the model provider, protocol, reasoning
// effort, base URL, API key, model names and custom prompt, saved to
// "aiConfig.json", and a connection test: one chat message, whose reply is not shown.

import { useEffect, useRef, useState } from "react";
import { BookOpen, Eye, EyeOff, PlugZap, Save, ShieldCheck, X } from "lucide-react";
import { invoke } from "../ipc";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { errorText } from "../lib/errors";
import { Button, SectionCard, SegmentedControl, SettingRow, TEXT_FIELD } from "../controls/controls";
import {
  aiSettingsProblem,
  loadAiSettings,
  parseModelList,
  saveAiSettings,
  toCommandConfig,
  type AiCompatibleProtocol,
  type AiProvider,
  type AiReasoningEffort,
  type AiSettings,
} from "./aiConfig";
import { IconCategoryEditor } from "./IconCategoryEditor";
import { randomId } from "./organizeRun";

const TOAST = { key: "ai-settings", title: "AI 助手" } as const;

/** The one message of the connection test: any reply, in any form, shows the model answers. */
export const PROBE_MESSAGE = "你好";

export const BAD_SCHEME_TEXT = "AI 接口地址必须以 http:// 或 https:// 开头。";

interface Draft {
  provider: AiProvider;
  compatibleProtocol: AiCompatibleProtocol;
  reasoningEffort: AiReasoningEffort;
  baseUrl: string;
  apiKey: string;
  modelsText: string;
  customPrompt: string;
  /** The chosen model as loaded; kept when it is still listed. */
  model: string;
}

function toDraft(settings: AiSettings): Draft {
  return {
    provider: settings.provider,
    compatibleProtocol: settings.compatibleProtocol,
    reasoningEffort: settings.reasoningEffort,
    baseUrl: settings.baseUrl,
    apiKey: settings.apiKey,
    modelsText: settings.models.join(", "),
    customPrompt: settings.customPrompt,
    model: settings.model,
  };
}

export function draftToSettings(draft: Draft): AiSettings {
  const models = parseModelList(draft.modelsText);
  return {
    provider: draft.provider,
    compatibleProtocol: draft.compatibleProtocol,
    reasoningEffort: draft.reasoningEffort,
    baseUrl: draft.baseUrl.trim(),
    apiKey: draft.apiKey.trim(),
    models,
    model: models.includes(draft.model.trim()) ? draft.model.trim() : (models[0] ?? ""),
    customPrompt: draft.customPrompt,
  };
}

export function AiSettingsTab() {
  const { t } = useI18n();
  const toast = useToast();
  const [draft, setDraft] = useState<Draft | null>(null);
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);
  const [showKey, setShowKey] = useState(false);
  const [editingCategories, setEditingCategories] = useState(false);
  // Each test takes a number; cancelling or unmounting moves it on, so a late answer is dropped.
  const testGeneration = useRef(0);
  // The running test's request, so that cancelling stops it in the back end too.
  const testRequest = useRef<string | null>(null);

  const cancelRequest = () => {
    const requestId = testRequest.current;
    testRequest.current = null;
    if (requestId !== null) invoke("ai_cancel", { requestId }).catch((err: unknown) => console.error("Failed to cancel AI request:", err));
  };

  useEffect(() => {
    let disposed = false;
    loadAiSettings()
      .then((settings) => {
        if (!disposed) setDraft(toDraft(settings));
      })
      .catch((err: unknown) => {
        console.error("Failed to load AI config:", err);
        if (disposed) return;
        setDraft(toDraft(draftToSettings({ ...EMPTY_DRAFT })));
        toast.error(t("加载 AI 配置失败：{error}", { error: errorText(err) }), { key: TOAST.key, title: t(TOAST.title) });
      });
    return () => {
      disposed = true;
      testGeneration.current += 1;
      cancelRequest();
    };
    // The toast and t functions are stable for the page; loading happens once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (draft === null) {
    return (
      <div data-testid="settings-tab-ai" className="pt-2 text-sm text-zinc-500">
        {t("加载中...")}
      </div>
    );
  }

  const patch = (next: Partial<Draft>) => setDraft((current) => (current === null ? current : { ...current, ...next }));

  /** The settings, or null after telling the user what is missing. */
  const checked = (): AiSettings | null => {
    const settings = draftToSettings(draft);
    const problem = aiSettingsProblem(settings);
    if (problem === "incomplete") {
      toast.error(t("请先填写接口地址、API Key 和模型名称。"), { key: TOAST.key, title: t(TOAST.title) });
      return null;
    }
    if (problem === "badScheme") {
      toast.error(t(BAD_SCHEME_TEXT), { key: TOAST.key, title: t(TOAST.title) });
      return null;
    }
    return settings;
  };

  const save = async () => {
    if (saving) return;
    const settings = checked();
    if (settings === null) return;
    setSaving(true);
    try {
      await saveAiSettings(settings);
      setDraft(toDraft(settings));
      toast.success(t("AI 配置已保存。"), { key: TOAST.key, title: t(TOAST.title) });
    } catch (err) {
      console.error("Failed to save AI config:", err);
      toast.error(t("保存 AI 配置失败：{error}", { error: errorText(err) }), { key: TOAST.key, title: t(TOAST.title) });
    } finally {
      setSaving(false);
    }
  };

  const test = async () => {
    if (testing) return;
    const settings = checked();
    if (settings === null) return;
    const generation = ++testGeneration.current;
    const requestId = `settings-test-${randomId()}`;
    testRequest.current = requestId;
    setTesting(true);
    try {
      await invoke("ai_chat", { requestId, config: toCommandConfig(settings), messages: [{ role: "user", content: PROBE_MESSAGE }] });
      if (generation !== testGeneration.current) return;
      toast.success(t("连接成功，AI 配置可用。"), { key: TOAST.key, title: t(TOAST.title) });
    } catch (err) {
      if (generation !== testGeneration.current) return;
      console.error("Failed to test AI connection:", err);
      toast.error(t("连接失败：{error}", { error: errorText(err) }), { key: TOAST.key, title: t(TOAST.title) });
    } finally {
      if (testRequest.current === requestId) testRequest.current = null;
      if (generation === testGeneration.current) setTesting(false);
    }
  };

  const cancelTest = () => {
    testGeneration.current += 1;
    cancelRequest();
    setTesting(false);
  };

  const field = `${TEXT_FIELD} w-[22rem] max-w-full`;

  return (
    <div data-testid="settings-tab-ai" className="flex flex-col gap-4 pt-2">
      <div>
        <h1 className="text-xl font-semibold">{t("AI 助手")}</h1>
        <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">
          {t(
            "配置 OpenAI 或 Anthropic Claude；OpenAI 的 Base URL 支持官方服务或兼容网关，之后可在启动台右键菜单使用「AI 智能整理」，让 AI 按用途把图标归类到文件夹。",
          )}
        </p>
      </div>
      <SectionCard
        title={t("模型接入配置")}
        description={t(
          "OpenAI 的 Base URL 可填写官方服务或兼容网关，协议按网关能力选择 Responses API 或 Chat Completions；Anthropic Claude 使用 Messages 流式接口。",
        )}
      >
        <SettingRow label={t("服务商")}>
          <SegmentedControl<AiProvider>
            label={t("服务商")}
            value={draft.provider}
            onChange={(provider) => patch({ provider })}
            options={[
              { value: "openai", label: "OpenAI" },
              { value: "anthropic", label: t("Anthropic Claude") },
            ]}
          />
        </SettingRow>
        {draft.provider === "openai" && (
          <SettingRow label={t("OpenAI 请求协议")}>
            <SegmentedControl<AiCompatibleProtocol>
              label={t("OpenAI 请求协议")}
              value={draft.compatibleProtocol}
              onChange={(compatibleProtocol) => patch({ compatibleProtocol })}
              options={[
                { value: "responses", label: "Responses API" },
                { value: "chat-completions", label: "Chat Completions" },
              ]}
            />
          </SettingRow>
        )}
        <SettingRow label={t("思考程度")} description={t("仅在模型支持思考能力时启用；接口不支持会返回明确错误。")}>
          <SegmentedControl<AiReasoningEffort>
            label={t("思考程度")}
            value={draft.reasoningEffort}
            onChange={(reasoningEffort) => patch({ reasoningEffort })}
            options={[
              { value: "none", label: t("不启用") },
              { value: "low", label: t("低") },
              { value: "medium", label: t("中") },
              { value: "high", label: t("高") },
            ]}
          />
        </SettingRow>
        <SettingRow label={t("接口地址（Base URL）")}>
          <input
            data-testid="ai-base-url"
            aria-label={t("接口地址（Base URL）")}
            className={field}
            value={draft.baseUrl}
            spellCheck={false}
            placeholder="https://api.openai.com/v1"
            onChange={(e) => patch({ baseUrl: e.target.value })}
          />
        </SettingRow>
        <SettingRow label="API Key">
          {/* The visibility toggle sits inside the field, so the field lines up with the others. */}
          <div className="relative w-[22rem] max-w-full">
            <input
              data-testid="ai-api-key"
              aria-label="API Key"
              className={`${TEXT_FIELD} w-full pr-9`}
              type={showKey ? "text" : "password"}
              autoComplete="off"
              spellCheck={false}
              value={draft.apiKey}
              onChange={(e) => patch({ apiKey: e.target.value })}
            />
            <button
              type="button"
              className="absolute top-1/2 right-1 -translate-y-1/2 rounded-md p-1.5 text-zinc-500 hover:bg-black/5 dark:hover:bg-white/10"
              aria-pressed={showKey}
              aria-label="API Key"
              onClick={() => setShowKey((shown) => !shown)}
            >
              {showKey ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
            </button>
          </div>
        </SettingRow>
        <SettingRow label={t("模型名称")}>
          <input
            data-testid="ai-models"
            aria-label={t("模型名称")}
            className={field}
            value={draft.modelsText}
            spellCheck={false}
            placeholder="gpt-4.1-mini, gpt-4.1"
            onChange={(e) => patch({ modelsText: e.target.value })}
          />
        </SettingRow>
        <div className="flex flex-col gap-2 py-3">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <label className="text-sm font-medium" htmlFor="ai-custom-prompt">
              {t("自定义分类提示词（可选）")}
            </label>
            <Button onClick={() => setEditingCategories(true)}>
              <BookOpen className="size-4" />
              {t("查看图标分类")}
            </Button>
          </div>
          <textarea
            id="ai-custom-prompt"
            data-testid="ai-custom-prompt"
            className={`${TEXT_FIELD} min-h-20 w-full resize-y`}
            value={draft.customPrompt}
            placeholder={t("例如：把所有游戏单独归到「游戏」文件夹。")}
            onChange={(e) => patch({ customPrompt: e.target.value })}
          />
        </div>
        <div className="flex flex-wrap items-center justify-end gap-2 pt-3">
          {testing && (
            <Button onClick={cancelTest}>
              <X className="size-4" />
              {t("取消")}
            </Button>
          )}
          <Button onClick={test} disabled={testing || saving}>
            <PlugZap className="size-4" />
            {testing ? t("测试中...") : t("测试连接")}
          </Button>
          <Button tone="primary" onClick={save} disabled={saving}>
            <Save className="size-4" />
            {saving ? t("保存中...") : t("保存配置")}
          </Button>
        </div>
      </SectionCard>
      <div
        data-testid="ai-security-notice"
        className="flex gap-3 rounded-2xl border border-amber-500/30 bg-amber-50/80 p-4 text-sm text-amber-900 dark:border-amber-400/20 dark:bg-amber-950/30 dark:text-amber-100"
      >
        <ShieldCheck className="mt-0.5 size-4 shrink-0" />
        <div>
          <div className="font-medium">{t("安全提示")}</div>
          <p className="mt-1">{t(AI_KEY_NOTICE)}</p>
        </div>
      </div>
      {editingCategories && <IconCategoryEditor onClose={() => setEditingCategories(false)} />}
    </div>
  );
}

export const AI_KEY_NOTICE =
  "API Key 经 Windows 数据保护（DPAPI）加密后保存在本地配置文件中，只有当前 Windows 用户能够解密，请勿在不信任的设备上填写。整理时仅向模型发送图标名称、目标程序名和类型，不会上传完整文件路径。";

const EMPTY_DRAFT: Draft = {
  provider: "openai",
  compatibleProtocol: "responses",
  reasoningEffort: "none",
  baseUrl: "",
  apiKey: "",
  modelsText: "",
  customPrompt: "",
  model: "",
};
