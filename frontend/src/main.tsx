import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { exposeIpcGlobal } from "./ipc";
import { App } from "./App";

exposeIpcGlobal();

const root = document.getElementById("root");
if (root === null) throw new Error("index.html lacks #root");

createRoot(root).render(
  <StrictMode>
    <App search={window.location.search} />
  </StrictMode>,
);
