import { act, createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { AiOrganizeDialog, AiOrganizePanel } = await import("./organize");
const { clearLayoutWriteCache, LAYOUT_KEY, SCROLL_LAYOUT_KEY } = await import("../layout/layoutPayload");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");
type PanelHandle = import("./organize").AiOrganizePanelHandle;

const ICONS = ["a", "b", "c", "d"].map((id) => ({ id, name: `App ${id}`, path: `C:\\Apps\\${id}.lnk`, hidden: false }));
// A paged layout as the launchpad writes it: the restore must bring back these very bytes.
const STORED =
  '{"version":9,"items":[{"type":"icon","key":"a"},{"type":"icon","key":"b"},{"type":"icon","key":"c"},{"type":"icon","key":"d"}],"slots":["a","b",null,"c","d"],"dockKeys":[],"pageSize":35,"columns":7,"coordinates":[{"id":"a","cells":[{"page":0,"row":0,"col":0}]},{"id":"b","cells":[{"page":0,"row":0,"col":1}]},{"id":"c","cells":[{"page":0,"row":0,"col":3}]},{"id":"d","cells":[{"page":0,"row":0,"col":4}]}],"geometryKey":"fullscreen:medium:dock"}';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

let payloads: Map<string, string>;
let writes: Array<{ key: string; payload: string }>;
let agent: ReturnType<typeof deferred<unknown>>;
let agentArgs: Array<Record<string, unknown>>;

beforeEach(() => {
  clearLayoutWriteCache();
  payloads = new Map([[LAYOUT_KEY, STORED]]);
  writes = [];
  agentArgs = [];
  agent = deferred();
  ipc.storeFor("aiConfig.json").data = {
    config: { provider: "openai", base_url: "https://api.test/v1", api_key: "sk-1", model: "m1", models: ["m1", "m2"] },
  };
  ipc.handlers.set("get_layout_payload", (args) => payloads.get(args.key as string) ?? null);
  ipc.handlers.set("set_layout_payload", (args) => {
    writes.push({ key: args.key as string, payload: args.payload as string });
    payloads.set(args.key as string, args.payload as string);
    return null;
  });
  ipc.handlers.set("ai_organize_icons_agent", (args) => {
    agentArgs.push(args);
    return agent.promise;
  });
  ipc.handlers.set("ai_cancel", () => null);
  ipc.handlers.set("ai_organize_record_apply", () => null);
});

afterEach(() => {
  cleanup();
  ipc.handlers.clear();
  ipc.module.invoke.mockClear();
});

const event = (phase: string, message: string, extra: Record<string, unknown> = {}) =>
  act(() => ipc.deliver("ai-organize:agent-event", { runId: "icon-agent-1", phase, message, at: 1, ...extra }));

function renderDialog(onClose = vi.fn(), onApplied = vi.fn()) {
  const result = render(
    <I18nProvider>
      <ToastProvider>
        <AiOrganizeDialog open layoutViewMode="paged" icons={ICONS} customNames={{ "C:\\Apps\\a.lnk": "编辑器" }} onClose={onClose} onApplied={onApplied} />
      </ToastProvider>
    </I18nProvider>,
  );
  return { ...result, onClose, onApplied };
}

async function startRun() {
  fireEvent.click(await screen.findByText("开始 AI 整理"));
  await waitFor(() => expect(agentArgs).toHaveLength(1));
}

describe("organising dialog", () => {
  it("streams the run's events into steps and sends the icons without their paths", async () => {
    renderDialog();
    await startRun();
    expect(agentArgs[0]!.config).toMatchObject({ api_key: "sk-1", model: "m1" });
    expect(agentArgs[0]!.icons).toEqual([
      { key: "a", name: "编辑器", target_leaf: "a.lnk", item_type: "" },
      { key: "b", name: "App b", target_leaf: "b.lnk", item_type: "" },
      { key: "c", name: "App c", target_leaf: "c.lnk", item_type: "" },
      { key: "d", name: "App d", target_leaf: "d.lnk", item_type: "" },
    ]);
    // Events of another run, or before this run's start, are not ours.
    await event("token", "模型输出片段。", { runId: "chat-9", token: "x" });
    await event("started", "AI Agent 已开始整理图标。");
    await event("context", "已读取历史整理偏好。", { detail: "没有可用的历史偏好。" });
    await event("request", "正在发起模型请求。", { detail: "严格 JSON 流式请求；api=responses" });
    await event("token", "模型输出片段。", { token: '{"groups":' });
    await event("token", "模型输出片段。", { token: "[]}" });
    await event("toolCall", "正在校验模型返回的分组。", { toolName: "validate_icon_groups" });
    const steps = screen.getByTestId("ai-run-steps").querySelectorAll("li");
    expect([...steps].map((li) => [li.getAttribute("data-step-phase"), li.getAttribute("data-step-status")])).toEqual([
      ["started", "done"],
      ["context", "done"],
      ["request", "done"],
      ["token", "done"],
      ["toolCall", "running"],
    ]);
    expect(screen.getByText("AI Agent 正在准备图标清单")).toBeTruthy();
    expect(screen.getByText("没有可用的历史偏好。")).toBeTruthy();
    expect(screen.getByTestId("ai-run-stream").textContent).toBe('{"groups":[]}');
  });

  it("stops at once, asks the back end to cancel and drops the late answer", async () => {
    renderDialog();
    await startRun();
    await event("started", "AI Agent 已开始整理图标。");
    fireEvent.click(screen.getByText("停止生成"));
    expect(await screen.findByText("已停止生成。")).toBeTruthy();
    expect(ipc.module.invoke).toHaveBeenCalledWith("ai_cancel", { requestId: agentArgs[0]!.requestId });
    expect(screen.getByText("开始 AI 整理")).toBeTruthy();
    agent.reject("严格 JSON 流式请求失败：已停止生成。；宽松 JSON 流式请求失败：已停止生成。");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.queryByTestId("ai-run-error")).toBeNull();
    expect(writes).toEqual([]);
  });

  it("writes the preview, and closing without applying restores the layout byte for byte", async () => {
    const { onClose, rerender } = renderDialog();
    await startRun();
    agent.resolve({ run_id: "icon-agent-1", groups: [{ folder_name: "工具", icon_keys: ["a", "c"] }], leftover: ["b", "d"] });
    expect(await screen.findByText("将新建 1 个分组文件夹。")).toBeTruthy();
    expect(writes).toHaveLength(1);
    const preview = JSON.parse(writes[0]!.payload);
    expect(preview.items[0]).toMatchObject({ type: "folder", name: "工具", children: ["a", "c"] });
    expect(preview.slots[0]).toBe(`folder:${preview.items[0].id}`);
    fireEvent.click(screen.getByText("取消"));
    expect(onClose).toHaveBeenCalled();
    // The host closes the dialog.
    rerender(
      <I18nProvider>
        <ToastProvider>
          <AiOrganizeDialog open={false} layoutViewMode="paged" icons={ICONS} customNames={{}} onClose={onClose} />
        </ToastProvider>
      </I18nProvider>,
    );
    await waitFor(() => expect(writes).toHaveLength(2));
    expect(writes[1]).toEqual({ key: LAYOUT_KEY, payload: STORED });
    expect(ipc.module.invoke).not.toHaveBeenCalledWith("ai_organize_record_apply", expect.anything());
  });

  it("applies only the groups of two or more icons and records them", async () => {
    const { onApplied, onClose } = renderDialog();
    await startRun();
    agent.resolve({
      run_id: "icon-agent-1",
      groups: [
        { folder_name: "工具", icon_keys: ["a", "b"] },
        { folder_name: "游戏", icon_keys: ["c", "d"] },
      ],
      leftover: [],
    });
    expect(await screen.findByText("将新建 2 个分组文件夹。")).toBeTruthy();
    // Taking d out leaves "游戏" with one icon: it is marked and left out on apply.
    const games = document.querySelector('[data-ai-group="游戏"]')!;
    fireEvent.click(games.querySelector('[data-ai-group-icon="d"] button')!);
    expect(await screen.findByText("不足 2 个图标，应用时会被忽略。")).toBeTruthy();
    expect(screen.getByText("将新建 1 个分组文件夹。")).toBeTruthy();
    fireEvent.click(screen.getByText("应用整理"));
    expect(await screen.findByText("已应用 AI 整理：新建 1 个分组文件夹。")).toBeTruthy();
    expect(ipc.module.invoke).toHaveBeenCalledWith("ai_organize_record_apply", {
      runId: "icon-agent-1",
      groups: [{ folder_name: "工具", icon_keys: ["a", "b"] }],
    });
    const applied = JSON.parse(payloads.get(LAYOUT_KEY)!);
    expect(applied.items.filter((item: { type: string }) => item.type === "folder")).toHaveLength(1);
    expect(applied.items.map((item: { key?: string; name?: string }) => item.key ?? item.name)).toEqual(["工具", "c", "d"]);
    expect(onApplied).toHaveBeenCalled();
    expect(onClose).toHaveBeenCalled();
  });

  it("shows a failed run's text and asks for configuration first", async () => {
    renderDialog();
    await startRun();
    agent.reject("严格 JSON 流式请求失败：请求模型失败：HTTP 500；宽松 JSON 流式请求失败：请求模型失败：HTTP 500");
    expect((await screen.findByTestId("ai-run-error")).textContent).toContain("HTTP 500");
    expect(screen.getByText("这次请求失败了，可以调整要求后重试。")).toBeTruthy();
    expect(writes).toEqual([]);

    ipc.storeFor("aiConfig.json").data = { config: { base_url: "https://api.test/v1", model: "m1" } };
    fireEvent.click(screen.getByText("开始 AI 整理"));
    expect(await screen.findAllByText("AI 配置不完整，请先到设置页填写接口地址、密钥和模型。")).not.toHaveLength(0);
    expect(agentArgs).toHaveLength(1);
  });
});

function renderPanel() {
  return render(
    <I18nProvider>
      <ToastProvider>
        <AiOrganizePanel visible layoutViewMode="paged" icons={ICONS} customNames={{}} />
      </ToastProvider>
    </I18nProvider>,
  );
}

describe("organising panel", () => {
  it("reports its run state, saves the preview through its handle and normalises scroll groups", async () => {
    payloads = new Map();
    const ref = createRef<PanelHandle>();
    const states: unknown[] = [];
    const onApplied = vi.fn();
    const onPreviewed = vi.fn();
    render(
      <I18nProvider>
        <ToastProvider>
          <AiOrganizePanel
            ref={ref}
            visible
            layoutViewMode="scroll"
            icons={ICONS}
            customNames={{}}
            onRunStateChange={(state) => states.push(state)}
            onPreviewed={onPreviewed}
            onApplied={onApplied}
          />
        </ToastProvider>
      </I18nProvider>,
    );
    const model = (await screen.findByLabelText("切换模型")) as HTMLSelectElement;
    fireEvent.change(model, { target: { value: "m2" } });
    fireEvent.click(screen.getByText("工作优先"));
    await waitFor(() => expect(agentArgs).toHaveLength(1));
    expect(agentArgs[0]!.config).toMatchObject({ model: "m2", custom_prompt: "先收拢开发、办公、设计和系统工具。" });
    agent.resolve({ run_id: "icon-agent-1", groups: [{ folder_name: "办公", icon_keys: ["b", "d"] }], leftover: ["a", "c"] });
    expect(await screen.findByText("布局预览")).toBeTruthy();
    expect(screen.getByText("未整理 2 个图标", { exact: false })).toBeTruthy();
    expect(onPreviewed).toHaveBeenCalled();
    expect(states[states.length - 1]).toEqual({ canApply: true, applying: false, hasPreview: true });
    const preview = JSON.parse(payloads.get(SCROLL_LAYOUT_KEY)!);
    expect(preview.scrollGroups).toEqual([{ id: "scroll-group-migrated-1", name: "网格 1", icon: "grid", itemIds: ["a", `folder:${preview.items[1].id}`, "c"] }]);

    let applied = false;
    await act(async () => {
      applied = await ref.current!.applyPreview();
    });
    expect(applied).toBe(true);
    expect(onApplied).toHaveBeenCalled();
    expect(states[states.length - 1]).toEqual({ canApply: false, applying: false, hasPreview: false });
  });

  it("streams a chat answer that organised the icons into a preview version and restores the layout on removal", async () => {
    const chat = deferred<unknown>();
    const chatArgs: Array<Record<string, unknown>> = [];
    ipc.handlers.set("ai_chat", (args) => {
      chatArgs.push(args);
      return chat.promise;
    });
    ipc.storeFor("aiChatSessions.json").data = {};
    const { unmount } = renderPanel();
    fireEvent.change(await screen.findByLabelText("输入整理要求"), { target: { value: " 游戏单独一组 " } });
    fireEvent.keyDown(screen.getByLabelText("输入整理要求"), { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(chatArgs).toHaveLength(1));
    expect(chatArgs[0]!.messages).toEqual([{ role: "user", content: "游戏单独一组" }]);
    expect(screen.getByText("正在回复")).toBeTruthy();
    await event("request", "正在发起模型请求。", { runId: "chat-7" });
    await event("token", "模型输出片段。", { runId: "chat-7", token: "好的，" });
    await event("token", "模型输出片段。", { runId: "chat-7", token: "正在整理" });
    expect(screen.getByText("好的，正在整理")).toBeTruthy();
    chat.resolve({ content: "已把游戏放进一个文件夹。", groups: [{ folder_name: "游戏", icon_keys: ["c", "d"] }], leftover: ["a", "b"], run_id: "chat-7" });
    expect(await screen.findByText("已把游戏放进一个文件夹。")).toBeTruthy();
    expect(screen.getByText("第 1 版")).toBeTruthy();
    expect(await screen.findByText("布局预览")).toBeTruthy();
    expect(payloads.get(LAYOUT_KEY)).not.toBe(STORED);
    await waitFor(() => expect(ipc.storeFor("aiChatSessions.json").data.sessions).toHaveLength(1));
    const [saved] = ipc.storeFor("aiChatSessions.json").data.sessions as Array<{ title: string; messages: unknown[] }>;
    expect(saved!.title).toBe("游戏单独一组");
    expect(saved!.messages).toEqual([
      { role: "user", content: "游戏单独一组" },
      { role: "assistant", content: "已把游戏放进一个文件夹。", version: 1 },
    ]);
    unmount();
    await waitFor(() => expect(payloads.get(LAYOUT_KEY)).toBe(STORED));
  });

  it("creates the chat's website icons and places them, in the layout a discard writes back too", async () => {
    const created: unknown[] = [];
    let library = ICONS.map((icon) => ({ id: icon.id }));
    ipc.handlers.set("get_icons", () => library);
    ipc.handlers.set("extract_website_icon", () => ({ icons: ["data:image/png;base64,AAAA"] }));
    ipc.handlers.set("create_icon_entry", (args) => {
      created.push(args.input);
      library = [...library, { id: `w${library.length}` }];
      return { imported_count: 1, duplicate_count: 0, invalid_count: 0 };
    });
    ipc.handlers.set("ai_chat", () => ({
      content: "已添加。",
      groups: [{ folder_name: "游戏", icon_keys: ["c", "d"] }],
      leftover: ["a", "b"],
      website_additions: [
        { url: "https://docs.example/", display_name: "文档", placement: "dock" },
        { url: "https://news.example/", display_name: "新闻", placement: "folder", folder_name: "资讯" },
      ],
      run_id: "chat-8",
    }));
    const { unmount } = renderPanel();
    fireEvent.change(await screen.findByLabelText("输入整理要求"), { target: { value: "加两个网站" } });
    fireEvent.click(screen.getByText("发送"));
    expect(await screen.findByText("已添加。")).toBeTruthy();
    await waitFor(() => expect(created).toHaveLength(2));
    expect(created[0]).toEqual({ displayName: "文档", targetPath: "https://docs.example/", iconSource: "target", websiteIconBase64: "data:image/png;base64,AAAA" });
    await waitFor(() => expect(JSON.parse(payloads.get(LAYOUT_KEY)!).dockKeys).toEqual(["w4"]));
    const preview = JSON.parse(payloads.get(LAYOUT_KEY)!) as { items: Array<{ type: string; name?: string; children?: string[] }> };
    expect(preview.items.filter((item) => item.type === "folder").map((f) => [f.name, f.children])).toEqual([
      ["游戏", ["c", "d"]],
      ["资讯", ["w5"]],
    ]);
    // Leaving the preview keeps the new icons where they were put.
    unmount();
    await waitFor(() => expect(payloads.get(LAYOUT_KEY)).not.toBe(preview));
    await waitFor(() => {
      const restored = JSON.parse(payloads.get(LAYOUT_KEY)!) as { items: Array<{ type: string; name?: string }>; dockKeys: string[]; slots: unknown[] };
      expect(restored.dockKeys).toEqual(["w4"]);
      expect(restored.items.filter((item) => item.type === "folder").map((f) => f.name)).toEqual(["资讯"]);
      expect(restored.slots.slice(0, 5)).toEqual(JSON.parse(STORED).slots);
    });
  });

  it("ends a stopped chat turn with the stopped text and leaves it out of the next request", async () => {
    let chat = deferred<unknown>();
    const chatArgs: Array<Record<string, unknown>> = [];
    ipc.handlers.set("ai_chat", (args) => {
      chatArgs.push(args);
      return chat.promise;
    });
    renderPanel();
    const field = await screen.findByLabelText("输入整理要求");
    fireEvent.change(field, { target: { value: "你好" } });
    fireEvent.click(screen.getByText("发送"));
    await waitFor(() => expect(chatArgs).toHaveLength(1));
    fireEvent.click(screen.getByText("停止生成"));
    expect(await screen.findByText("已停止生成。")).toBeTruthy();
    expect(ipc.module.invoke).toHaveBeenCalledWith("ai_cancel", { requestId: chatArgs[0]!.requestId });
    chat.reject("已停止生成。");
    chat = deferred<unknown>();
    fireEvent.change(field, { target: { value: "整理一下" } });
    fireEvent.click(screen.getByText("发送"));
    await waitFor(() => expect(chatArgs).toHaveLength(2));
    expect(chatArgs[1]!.messages).toEqual([
      { role: "user", content: "你好" },
      { role: "user", content: "整理一下" },
    ]);
    chat.resolve({ content: "可以，想按什么分？", groups: [], leftover: [] });
    expect(await screen.findByText("可以，想按什么分？")).toBeTruthy();
    expect(screen.queryByText("布局预览")).toBeNull();
    expect(writes).toEqual([]);
  });

  it("lists earlier conversations and opens one", async () => {
    ipc.storeFor("aiChatSessions.json").data = {
      sessions: [
        { id: "s1", title: "旧的对话", updatedAt: 1, messages: [{ role: "user", content: "旧的对话" }, { role: "assistant", content: "旧的回答", version: 1 }] },
        { id: "s2", title: "更新的对话", updatedAt: 5, messages: [{ role: "user", content: "更新的对话" }] },
      ],
    };
    renderPanel();
    fireEvent.click(await screen.findByLabelText("会话历史"));
    const list = await screen.findByTestId("ai-chat-history");
    await waitFor(() => expect(list.querySelectorAll("button")).toHaveLength(2));
    expect([...list.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["更新的对话0 版", "旧的对话1 版"]);
    fireEvent.click(screen.getByText("旧的对话"));
    expect(await screen.findByText("旧的回答")).toBeTruthy();
    expect(screen.queryByTestId("ai-chat-history")).toBeNull();
  });
});

describe("organising panel in English", () => {
  it("shows the red error of a preset run without configuration in English", async () => {
    const { EN_DICTIONARY } = await import("../i18n/en");
    ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "en" };
    ipc.storeFor("aiConfig.json").data = { config: { base_url: "https://api.test/v1", model: "m1" } };
    try {
      renderPanel();
      fireEvent.click(await screen.findByText(EN_DICTIONARY["工作优先"]!));
      const error = await screen.findByTestId("ai-run-error");
      expect(error.textContent).toBe(EN_DICTIONARY["AI 配置不完整，请先到设置页填写接口地址、密钥和模型。"]);
      expect(agentArgs).toEqual([]);
    } finally {
      ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
    }
  });
});
