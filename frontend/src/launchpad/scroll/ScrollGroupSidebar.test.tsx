import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { ScrollGroupSidebar } = await import("./ScrollGroupSidebar");
const { I18nProvider } = await import("../../i18n");

afterEach(cleanup);

const section = (index: number, name: string, itemIds: string[]) => ({
  index,
  groupId: `g${index}`,
  itemCount: itemIds.length,
  meta: { id: `g${index}`, name, icon: "grid" as const, itemIds },
});

async function renderSidebar(sections = [section(0, "网格 1", ["a", "b"]), section(1, "收藏", [])]) {
  const calls = { add: vi.fn(), edit: vi.fn(), page: vi.fn(), remove: vi.fn(), reorder: vi.fn() };
  render(
    <I18nProvider>
      <ScrollGroupSidebar
        containerRef={{ current: null }}
        sidebarCompact={false}
        sections={sections}
        currentPage={0}
        dragHoveredGroupId={null}
        onActivePageChange={calls.page}
        onAddGroup={calls.add}
        onEditGroup={calls.edit}
        onReorderGroup={calls.reorder}
        onDeleteGroup={calls.remove}
      />
    </I18nProvider>,
  );
  await screen.findByRole("button", { name: "添加分组" });
  return calls;
}

describe("ScrollGroupSidebar", () => {
  it("shows the count, marks the shown group and switches on a click", async () => {
    const calls = await renderSidebar();
    const entries = document.querySelectorAll("[data-scroll-group-id]");
    expect(entries[0]!.getAttribute("aria-current")).toBe("page");
    expect(entries[1]!.getAttribute("aria-current")).toBeNull();
    expect(entries[0]!.querySelector("[data-scroll-group-count]")!.textContent).toBe("2 项");
    fireEvent.click(entries[1]!);
    expect(calls.page).toHaveBeenCalledWith(1);
  });

  it("the editor suggests names, refuses blanks, saves trimmed and starts afresh next time", async () => {
    const calls = await renderSidebar();
    fireEvent.click(screen.getByRole("button", { name: "添加分组" }));
    const field = screen.getByRole("textbox") as HTMLInputElement;
    expect(field.value).toBe("工作");
    expect(document.activeElement).toBe(field);
    fireEvent.click(screen.getByRole("button", { name: "开发" }));
    expect(field.value).toBe("开发");
    expect(screen.getByRole("button", { name: "开发" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.change(field, { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "创建" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  我的工具箱超长名称一二三四五六七八九十甲乙丙丁戊己庚辛  " } });
    fireEvent.submit(field.closest("form")!);
    expect(calls.add).toHaveBeenCalledWith({ name: "我的工具箱超长名称一二三四五六七八九十甲乙丙", icon: "code" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "添加分组" }));
    expect((screen.getByRole("textbox") as HTMLInputElement).value).toBe("工作");
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(calls.add).toHaveBeenCalledTimes(1);
  });
});
