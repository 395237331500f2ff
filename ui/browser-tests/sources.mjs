// The UI's own tables (routes, text dictionaries) loaded from its sources through Vite, so that the
// browser tests walk the screens and check the texts the build has, without copying either.
import { createServer } from "vite";

const root = new URL("..", import.meta.url).pathname;

export async function loadUiTables() {
  const server = await createServer({
    root,
    server: { middlewareMode: true, hmr: false, ws: false },
    appType: "custom",
    logLevel: "silent",
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const { routeTable } = await server.ssrLoadModule("/src/shell/AppRoutes.tsx");
    const { textDictionary } = await server.ssrLoadModule("/src/i18n/texts.ts");
    return { routes: Object.keys(routeTable), dictionaries: textDictionary };
  } finally {
    await server.close();
  }
}

/** Every text of a dictionary, flattened, that has no placeholder. */
export function plainTexts(dictionary) {
  const found = [];
  const walk = (value) => {
    if (typeof value === "string") {
      if (!value.includes("{")) found.push(value);
    } else if (value && typeof value === "object") {
      for (const inner of Object.values(value)) walk(inner);
    }
  };
  walk(dictionary);
  return found;
}
