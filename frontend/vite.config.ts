import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  // Each window's page lives under its own /w/<token>/ prefix, so every
  // asset reference in the output must be relative to index.html.
  base: "./",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // The exe embeds the whole dist tree; a single style sheet keeps the
    // asset table small and avoids a flash of unstyled secondary chunks.
    cssCodeSplit: false,
    // Source maps would only bloat the embedded table.
    sourcemap: false,
    // Inlined data: URLs would be blocked by a strict CSP later on; keep
    // every asset a real file.
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
        // React changes far less often than our code; a separate chunk keeps
        // the app chunk small and its diff readable in the embedded table.
        codeSplitting: {
          groups: [{ name: "vendor", test: /[\\/]node_modules[\\/]/ }],
        },
      },
    },
  },
});
