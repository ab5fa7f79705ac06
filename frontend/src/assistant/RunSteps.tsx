// The live log of one organising run, shared by the panel and the dialog.

import { CircleAlert, CircleCheck, LoaderCircle } from "lucide-react";
import { useI18n } from "../i18n";
import type { RunStep } from "./organizeRun";

export function RunSteps({ steps, streamText }: { steps: readonly RunStep[]; streamText: string }) {
  const { t } = useI18n();
  if (steps.length === 0) return null;
  return (
    <div className="flex flex-col gap-2">
      <ol data-testid="ai-run-steps" className="flex flex-col gap-1.5 text-sm">
        {steps.map((step, index) => (
          <li key={index} data-step-phase={step.phase} data-step-status={step.status} className="flex items-start gap-2">
            {step.status === "running" ? (
              <LoaderCircle className="mt-0.5 size-4 shrink-0 animate-spin text-[var(--primary,#087eb0)]" aria-label={t("进行中")} />
            ) : step.status === "failed" ? (
              <CircleAlert className="mt-0.5 size-4 shrink-0 text-red-500" aria-label={t("失败")} />
            ) : (
              <CircleCheck className="mt-0.5 size-4 shrink-0 text-emerald-500" aria-label={t("成功")} />
            )}
            <div className="min-w-0">
              <div className="font-medium">{t(step.title)}</div>
              {step.detail !== undefined && step.phase !== "token" && (
                <div className="truncate text-xs text-zinc-500 dark:text-zinc-400" title={step.detail}>
                  {step.detail}
                </div>
              )}
            </div>
          </li>
        ))}
      </ol>
      {streamText !== "" && (
        <pre
          data-testid="ai-run-stream"
          className="max-h-32 overflow-auto whitespace-pre-wrap break-all rounded-lg bg-black/5 p-2 text-xs text-zinc-600 dark:bg-white/5 dark:text-zinc-300"
        >
          {streamText}
        </pre>
      )}
    </div>
  );
}
