import type { ComponentType } from "preact";
import type { LucideProps } from "lucide-preact";
import { Bold, Code, Heading2, Image, Italic, Link, List, ListOrdered, Quote } from "lucide-preact";
import { texts } from "../../../i18n/texts";

export interface MarkdownTool {
  name: keyof typeof texts.staff.news.tools;
  icon: ComponentType<LucideProps>;
  before: string;
  after: string;
  /** What stands between before and after when nothing is selected. */
  fallback: () => string;
}

const label = (name: MarkdownTool["name"]) => () => texts.staff.news.tools[name];
const block = (name: MarkdownTool["name"], icon: MarkdownTool["icon"], mark: string): MarkdownTool => ({
  name,
  icon,
  before: `\n${mark}`,
  after: "\n",
  fallback: label(name),
});

export const markdownTools: readonly MarkdownTool[] = [
  { name: "bold", icon: Bold, before: "**", after: "**", fallback: label("bold") },
  { name: "italic", icon: Italic, before: "*", after: "*", fallback: label("italic") },
  block("heading", Heading2, "## "),
  block("list", List, "- "),
  block("numbered", ListOrdered, "1. "),
  block("quote", Quote, "> "),
  { name: "code", icon: Code, before: "`", after: "`", fallback: () => "code" },
  { name: "link", icon: Link, before: "[", after: "](https://)", fallback: label("link") },
  { name: "image", icon: Image, before: "![", after: "](https://)", fallback: () => "" },
];

export interface ToolResult {
  body: string;
  selectionStart: number;
  selectionEnd: number;
}

/** The body with the tool applied between s and e, and the range that then holds the inserted text. */
export function applyTool(tool: MarkdownTool, body: string, start: number, end: number): ToolResult {
  const selected = body.slice(start, end);
  const text = selected === "" ? tool.fallback() : selected;
  const selectionStart = start + tool.before.length;
  return {
    body: body.slice(0, start) + tool.before + text + tool.after + body.slice(end),
    selectionStart,
    selectionEnd: selectionStart + text.length,
  };
}

/** The body with an uploaded image's markdown put in at p. */
export function insertImage(body: string, at: number, url: string): string {
  return `${body.slice(0, at)}\n![](${url})\n${body.slice(at)}`;
}
