// Catches render errors (and failed chunk loads) of the page below it and
// shows a panel with a reload button instead of a blank window.

import { Component, type ErrorInfo, type ReactNode } from "react";
import { RefreshCw, TriangleAlert } from "lucide-react";
import { useI18n } from "../i18n";

interface State {
  failed: boolean;
}

export class RenderErrorBoundary extends Component<{ children: ReactNode; onReload?: () => void }, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("Pinnacove render failed:", error, info.componentStack);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return <RenderErrorPanel onReload={this.props.onReload ?? (() => window.location.reload())} />;
  }
}

function RenderErrorPanel({ onReload }: { onReload: () => void }) {
  const { t } = useI18n();
  return (
    <div className="flex h-full w-full items-center justify-center bg-zinc-50 p-6 text-zinc-900 dark:bg-zinc-950 dark:text-zinc-100">
      <div role="alert" data-testid="render-error" className="flex max-w-md flex-col items-center gap-3 text-center">
        <TriangleAlert className="size-10 text-amber-500" aria-hidden />
        <h1 className="text-lg font-semibold">{t("界面暂时无法显示")}</h1>
        <p className="text-sm text-zinc-600 dark:text-zinc-400">
          {t("重新加载 Pinnacove 后通常可以恢复，当前数据不会被修改。")}
        </p>
        <button
          type="button"
          onClick={onReload}
          className="mt-2 inline-flex items-center gap-2 rounded-lg bg-[var(--primary,#087eb0)] px-4 py-2 text-sm font-medium text-[var(--primary-foreground,#fff)]"
        >
          <RefreshCw className="size-4" aria-hidden />
          {t("重新加载")}
        </button>
      </div>
    </div>
  );
}
