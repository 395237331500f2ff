import { describe, expect, it } from "vitest";
import entryPage from "../index.html?raw";

const sheets = import.meta.glob<string>("../src/styles/*.css", { query: "?raw", import: "default", eager: true });
// Listed, not loaded: the font files that are there to be bundled.
const fontFiles = new Set(Object.keys(import.meta.glob("../node_modules/@fontsource/*/files/*.woff2")));

interface Face {
  family: string;
  weight: number;
  display: string;
  sources: string[];
}

function fontFaces(css: string): Face[] {
  return [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body]) => {
    const field = (name: string) => new RegExp(`${name}:\\s*([^;]+);`).exec(body!)?.[1]?.trim() ?? "";
    return {
      family: field("font-family").replaceAll('"', ""),
      weight: Number(field("font-weight")),
      display: field("font-display"),
      sources: [...field("src").matchAll(/url\("([^"]+)"\)\s*format\("([^"]+)"\)/g)].map(([, url, format]) => `${format} ${url}`),
    };
  });
}

const faces = fontFaces(sheets["../src/styles/fonts.css"]!);
const otherSheets = Object.entries(sheets)
  .filter(([path]) => !path.endsWith("/fonts.css"))
  .map(([, css]) => css)
  .join("\n");

describe("the embedded fonts", () => {
  it("are WOFF2 files that exist, each face shown at once in a fallback until it has loaded", () => {
    expect(faces).toHaveLength(8);
    for (const face of faces) {
      expect(face.display, face.family).toBe("swap");
      expect(face.sources, `${face.family} ${face.weight}`).toHaveLength(1);
      const [format, url] = face.sources[0]!.split(" ");
      expect(format).toBe("woff2");
      expect(fontFiles.has(url!.replace("../../", "../")), url).toBe(true);
    }
  });

  it("come Cyrillic first and Latin second for every family and weight", () => {
    const pairs = new Map<string, string[]>();
    for (const face of faces) {
      const key = `${face.family} ${face.weight}`;
      pairs.set(key, [...(pairs.get(key) ?? []), /-(cyrillic|latin)-/.exec(face.sources[0]!)?.[1] ?? "?"]);
    }
    expect(Object.fromEntries(pairs)).toEqual({
      "Manrope 400": ["cyrillic", "latin"],
      "Manrope 600": ["cyrillic", "latin"],
      "Manrope 700": ["cyrillic", "latin"],
      "Unbounded 700": ["cyrillic", "latin"],
    });
  });

  it("are the weights the style sheets use, no more and no fewer", () => {
    const used = new Set([...otherSheets.matchAll(/font-weight:\s*(\d+)/g)].map(([, weight]) => Number(weight)));
    const declared = new Set(faces.filter((face) => face.family === "Manrope").map((face) => face.weight));
    expect([...declared].sort()).toEqual([...used].sort());
  });
});

describe("the entry page", () => {
  const page = entryPage;

  it("is painted in the theme's background before its style sheet or script has loaded", () => {
    const background = /--color-bg:\s*(#[0-9a-f]{6})/i.exec(sheets["../src/styles/theme.css"]!)?.[1];
    const inline = /<style>\s*html\s*\{\s*background:\s*(#[0-9a-f]{6});?\s*\}\s*<\/style>/i.exec(page);
    expect(background).toBeDefined();
    expect(inline?.[1]).toBe(background);
    expect(inline!.index).toBeLessThan(page.indexOf("<script"));
  });
});
