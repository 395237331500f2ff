import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The Latin faces are needed by every screen in either language: asked for while the entry page is
// read, they are there when the first text is laid out, so the first frame needs no second layout.
function preloadLatinFonts(): Plugin {
  return {
    name: "preload-latin-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const fonts = Object.keys(context.bundle ?? {}).filter((name) => /-latin-\d+-normal-[\w-]+\.woff2$/.test(name));
        return fonts.map((name) => ({
          tag: "link",
          attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: "", href: `/${name}` },
          injectTo: "head" as const,
        }));
      },
    },
  };
}

export default defineConfig({
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
  plugins: [preloadLatinFonts()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    // The desktop shell serves every file from its own asset table; data: URLs would bypass it.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    rolldownOptions: {
      output: {
        // The one style sheet is named after the entry, like the script.
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith(".css")) ? "assets/index-[hash][extname]" : "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["tests/setup.ts"],
    include: ["tests/**/*.test.{ts,tsx}"],
    // Role queries over long lists are slow in jsdom; a busy build machine must not fail them on time.
    testTimeout: 20000,
    // The page's own style sheets, which tests read as text; every other style sheet stays empty.
    css: { include: [/\/src\/styles\/[^/]+\.css/] },
  },
});
