import { LaunchpadPage } from "./pages/LaunchpadPage";
import { SettingsPage } from "./pages/SettingsPage";
import { WallpaperViewerPage } from "./pages/WallpaperViewerPage";

export type PageName = "launchpad" | "settings" | "wallpaper-viewer";

/** The exe opens every window on the same index.html; `?page=` picks the view. */
export function pageFromSearch(search: string): PageName {
  const page = new URLSearchParams(search).get("page");
  if (page === "settings" || page === "wallpaper-viewer") return page;
  return "launchpad";
}

export function App({ search }: { search: string }) {
  switch (pageFromSearch(search)) {
    case "settings":
      return <SettingsPage />;
    case "wallpaper-viewer":
      return <WallpaperViewerPage />;
    case "launchpad":
      return <LaunchpadPage />;
  }
}
