import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { AiSettingsTab, PROBE_MESSAGE } = await import("./AiSettingsTab");
const { normalizeAiSettings, parseModelList, toCommandConfig } = await import("./aiConfig");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

function renderTab() {
  render(
    <I18nProvider>
      <ToastProvider>
        <AiSettingsTab />
      </ToastProvider>
    </I18nProvider>,
  );
}

const aiStore = () => ipc.storeFor("aiConfig.json");

function fill(testId: string, value: string) {
  fireEvent.change(screen.getByTestId(testId), { target: { value } });
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

afterEach(() => {
  cleanup();
  ipc.handlers.clear();
  // The page keeps its store handles, so the stores stay and only lose their contents.
  for (const store of ipc.stores.values()) store.data = {};
  ipc.module.invoke.mockClear();
});

describe("stored AI settings", () => {
  it("reads malformed values as defaults and keeps the chosen model listed", () => {
    expect(normalizeAiSettings("x")).toMatchObject({ provider: "openai", compatibleProtocol: "responses", models: [] });
    const read = normalizeAiSettings({
      provider: "openai-compatible",
      compatible_protocol: "soap",
      reasoning_effort: "high",
      base_url: 3,
      models: ["a", 7, "b", "a"],
      model: "c",
    });
    expect(read).toMatchObject({ provider: "openai", compatibleProtocol: "responses", reasoningEffort: "high", baseUrl: "" });
    expect(read.models).toEqual(["c", "a", "b"]);
    expect(read.model).toBe("c");
  });

  it("splits model names at commas and line breaks", () => {
    expect(parseModelList(" gpt-a, gpt-b，gpt-a\n\n claude-x ")).toEqual(["gpt-a", "gpt-b", "claude-x"]);
  });

  it("leaves a blank custom prompt out of the command argument", () => {
    const settings = normalizeAiSettings({ base_url: " https://h/v1 ", api_key: " k ", model: "m", custom_prompt: "  " });
    expect(toCommandConfig(settings)).toEqual({
      provider: "openai",
      base_url: "https://h/v1",
      api_key: "k",
      model: "m",
      compatible_protocol: "responses",
      reasoning_effort: "none",
    });
  });
});

describe("AI settings tab", () => {
  it("loads the stored settings and saves edits in the stored form", async () => {
    aiStore().data = {
      config: { provider: "anthropic", base_url: "https://api.anthropic.test", api_key: "sk-old", model: "claude-b", models: ["claude-a", "claude-b"] },
    };
    renderTab();
    expect(((await screen.findByTestId("ai-base-url")) as HTMLInputElement).value).toBe("https://api.anthropic.test");
    expect((screen.getByTestId("ai-models") as HTMLInputElement).value).toBe("claude-a, claude-b");
    // The protocol choice belongs to OpenAI only.
    expect(screen.queryByText("OpenAI 请求协议")).toBeNull();
    fireEvent.click(screen.getByRole("radio", { name: "OpenAI" }));
    fireEvent.click(screen.getByRole("radio", { name: "Chat Completions" }));
    fireEvent.click(screen.getByRole("radio", { name: "中" }));
    fill("ai-models", "claude-b, gpt-x");
    fill("ai-custom-prompt", "游戏单独一组");
    fireEvent.click(screen.getByText("保存配置"));
    expect(await screen.findByText("AI 配置已保存。")).toBeTruthy();
    expect(aiStore().data.config).toEqual({
      provider: "openai",
      base_url: "https://api.anthropic.test",
      api_key: "sk-old",
      model: "claude-b",
      models: ["claude-b", "gpt-x"],
      custom_prompt: "游戏单独一组",
      compatible_protocol: "chat-completions",
      reasoning_effort: "medium",
    });
    expect(aiStore().saves).toBeGreaterThan(0);
  });

  it.each([
    ["an empty base URL", { "ai-base-url": "", "ai-api-key": "k", "ai-models": "m" }, "请先填写接口地址、API Key 和模型名称。"],
    ["a blank key", { "ai-base-url": "https://h", "ai-api-key": "   ", "ai-models": "m" }, "请先填写接口地址、API Key 和模型名称。"],
    ["no model name", { "ai-base-url": "https://h", "ai-api-key": "k", "ai-models": " , " }, "请先填写接口地址、API Key 和模型名称。"],
    ["a base URL without scheme", { "ai-base-url": "api.test/v1", "ai-api-key": "k", "ai-models": "m" }, "AI 接口地址必须以 http:// 或 https:// 开头。"],
  ])("refuses to save or test with %s", async (_case, fields, message) => {
    renderTab();
    await screen.findByTestId("ai-base-url");
    for (const [id, value] of Object.entries(fields)) fill(id, value);
    fireEvent.click(screen.getByText("保存配置"));
    expect(await screen.findByText(message)).toBeTruthy();
    fireEvent.click(screen.getByText("测试连接"));
    await waitFor(() => expect(screen.getAllByText(message).length).toBeGreaterThan(0));
    expect(aiStore().data.config).toBeUndefined();
    expect(ipc.module.invoke).not.toHaveBeenCalledWith("ai_chat", expect.anything());
  });

  it("shows a store failure under its key and still offers the form", async () => {
    const store = aiStore();
    const get = store.get.bind(store);
    store.get = async () => {
      store.get = get;
      throw "Failed to open store";
    };
    renderTab();
    expect(await screen.findByText("加载 AI 配置失败：Failed to open store")).toBeTruthy();
    expect((screen.getByTestId("ai-base-url") as HTMLInputElement).value).toBe("");
  });

  it("tests the connection with one chat message of the form's settings and reports both outcomes", async () => {
    const calls: Array<Record<string, unknown>> = [];
    // A model that answers in plain text is a working connection.
    let answer: () => unknown = () => ({ content: "你好！有什么可以帮你？", groups: [], leftover: [] });
    ipc.handlers.set("ai_chat", (args) => {
      calls.push(args);
      return answer();
    });
    renderTab();
    await screen.findByTestId("ai-base-url");
    fill("ai-base-url", "http://127.0.0.1:9/v1");
    fill("ai-api-key", "sk-test");
    fill("ai-models", "m1, m2");
    fireEvent.click(screen.getByText("测试连接"));
    expect(await screen.findByText("连接成功，AI 配置可用。")).toBeTruthy();
    expect(calls[0]!.config).toMatchObject({ base_url: "http://127.0.0.1:9/v1", api_key: "sk-test", model: "m1" });
    expect(calls[0]!.messages).toEqual([{ role: "user", content: PROBE_MESSAGE }]);
    expect(calls[0]!.requestId).toEqual(expect.any(String));
    expect(ipc.module.invoke).not.toHaveBeenCalledWith("ai_classify_icons", expect.anything());
    answer = () => {
      throw "请求模型失败：connection refused";
    };
    fireEvent.click(screen.getByText("测试连接"));
    expect(await screen.findByText("连接失败：请求模型失败：connection refused")).toBeTruthy();
    // Testing does not save.
    expect(aiStore().data.config).toBeUndefined();
  });

  it("cancels a running test in the back end and drops its answer", async () => {
    const pending = deferred<unknown>();
    let requestId: unknown;
    const cancelled: unknown[] = [];
    ipc.handlers.set("ai_chat", (args) => {
      requestId = args.requestId;
      return pending.promise;
    });
    ipc.handlers.set("ai_cancel", (args) => {
      cancelled.push(args.requestId);
      return null;
    });
    renderTab();
    await screen.findByTestId("ai-base-url");
    fill("ai-base-url", "https://h/v1");
    fill("ai-api-key", "k");
    fill("ai-models", "m");
    fireEvent.click(screen.getByText("测试连接"));
    expect(await screen.findByText("测试中...")).toBeTruthy();
    fireEvent.click(screen.getByText("取消"));
    expect(await screen.findByText("测试连接")).toBeTruthy();
    expect(cancelled).toEqual([requestId]);
    pending.reject("已停止生成。");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.queryByText(/连接失败/)).toBeNull();
    expect(screen.queryByText("连接成功，AI 配置可用。")).toBeNull();
  });

  it("opens the category knowledge base from the tab", async () => {
    ipc.handlers.set("get_builtin_icon_categories", () => ({ entries: [{ name: "Chrome", category: "浏览器" }] }));
    ipc.handlers.set("get_layout_payload", () => null);
    renderTab();
    fireEvent.click(await screen.findByText("查看图标分类"));
    const editor = await screen.findByRole("dialog", { name: "图标分类知识库" });
    expect(await within(editor).findByText("共 1 个分类 · 1 条生效 · 0 条已删除")).toBeTruthy();
    fireEvent.click(within(editor).getByRole("button", { name: "关闭" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("tells the truth about how the key is kept, in both languages", async () => {
    ipc.storeFor("settings.json").data = { language: "en" };
    renderTab();
    const notice = await screen.findByTestId("ai-security-notice");
    expect(notice.textContent).toContain("encrypted with Windows Data Protection (DPAPI)");
    expect(notice.textContent).not.toContain("plain text");
  });
});
