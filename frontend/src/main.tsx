import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { exposeIpcGlobal, listen } from "./ipc";
import { AppRoot } from "./app/AppRoot";
import { mirrorBackendLog } from "./app/logMirror";
import { initTheme, initWindowStyle, syncAppearance } from "./appearance/appearance";

exposeIpcGlobal();

// Started together; none waits for another, and the page renders while the
// appearance is still being read.
mirrorBackendLog(listen).catch(() => {});
initTheme().catch((err: unknown) => console.error("Failed to initialize theme:", err));
initWindowStyle().catch((err: unknown) => console.error("Failed to initialize window style:", err));
syncAppearance().catch((err: unknown) => console.error("Failed to initialize appearance:", err));

const root = document.getElementById("root");
if (root === null) throw new Error("index.html lacks #root");

createRoot(root).render(
  <StrictMode>
    <AppRoot search={window.location.search} />
  </StrictMode>,
);
