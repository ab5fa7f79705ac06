// The root of every window's page: the providers, the error boundary and the
// page the document's query asked for. Page code other than the launchpad is
// loaded on first use.

import { lazy, Suspense, useEffect, useState } from "react";
import { I18nProvider } from "../i18n";
import { ToastProvider } from "../toast/ToastProvider";
import { LaunchpadPage } from "../launchpad/LaunchpadPage";
import { LaunchpadUpdateButton } from "../launchpad/LaunchpadUpdateButton";
import { installContextMenuGuard } from "../controls/contextMenuGuard";
import { RenderErrorBoundary } from "./RenderErrorBoundary";
import { markSoftwareDrawing } from "./softwareDrawing";

const Settings = lazy(() => import("../settings/Settings"));
const WallpaperViewer = lazy(() => import("../wallpaper/WallpaperViewer"));

export type PageName = "launchpad" | "settings" | "wallpaper-viewer";

/** The exe opens every window on the same index.html; `?page=` picks the view. */
export function pageFromSearch(search: string): PageName {
  const page = new URLSearchParams(search).get("page");
  if (page === "settings" || page === "wallpaper-viewer") return page;
  return "launchpad";
}

function Page({ page }: { page: PageName }) {
  switch (page) {
    case "settings":
      return (
        <Suspense fallback={<div className="settings-shell h-full w-full bg-[var(--settings-background,#f4f4f5)] dark:bg-zinc-950" />}>
          <Settings />
        </Suspense>
      );
    case "wallpaper-viewer":
      return (
        <Suspense fallback={<div className="h-full w-full bg-black" />}>
          <WallpaperViewer />
        </Suspense>
      );
    case "launchpad":
      return (
        <>
          <LaunchpadPage />
          <LaunchpadUpdateButton />
        </>
      );
  }
}

export function AppRoot({ search }: { search: string }) {
  const [page] = useState(() => pageFromSearch(search));
  useEffect(() => installContextMenuGuard(), []);
  useEffect(() => (page === "launchpad" ? markSoftwareDrawing() : undefined), [page]);
  return (
    <I18nProvider>
      <ToastProvider>
        <RenderErrorBoundary>
          <Page page={page} />
        </RenderErrorBoundary>
      </ToastProvider>
    </I18nProvider>
  );
}
