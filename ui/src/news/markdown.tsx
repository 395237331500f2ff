import type { ComponentChildren, JSX } from "preact";
import { fromMarkdown } from "mdast-util-from-markdown";
import type { Nodes, Parents, RootContent } from "mdast";
import { commandApi } from "../api";

const allowedSchemes = /^(https?|ircs?|mailto|xmpp)$/i;

/** A link or image address whose scheme is not on the list becomes empty; relative addresses stay. */
export function safeUrl(url: string): string {
  const colon = url.indexOf(":");
  if (colon === -1) return url;
  const slash = url.indexOf("/");
  const query = url.indexOf("?");
  const hash = url.indexOf("#");
  const beforeColon = [slash, query, hash].some((mark) => mark !== -1 && mark < colon);
  if (beforeColon) return url;
  return allowedSchemes.test(url.slice(0, colon)) ? url : "";
}

function openLink(event: MouseEvent, url: string): void {
  event.preventDefault();
  if (url !== "") commandApi.openExternal(url).catch(() => undefined);
}

interface Context {
  definitions: Map<string, { url: string; title: string | null | undefined }>;
  tight: boolean;
}

function children(node: Parents, context: Context): ComponentChildren {
  return node.children.map((child, index) => renderNode(child, index, context));
}

function link(key: number, rawUrl: string, title: string | null | undefined, content: ComponentChildren) {
  const url = safeUrl(rawUrl);
  return (
    <a key={key} class="md-link" href={url} title={title ?? undefined} onClick={(e) => openLink(e, url)}>
      {content}
    </a>
  );
}

function image(key: number, rawUrl: string, alt: string | null | undefined, title: string | null | undefined) {
  const url = safeUrl(rawUrl);
  if (!url.startsWith("https://")) return null;
  return (
    <img key={key} class="md-img" src={url} alt={alt ?? ""} title={title ?? undefined} loading="lazy" referrerpolicy="no-referrer" />
  );
}

function renderNode(node: RootContent, key: number, context: Context): JSX.Element | string | null {
  const inner = (parent: Parents) => children(parent, context);
  switch (node.type) {
    case "text":
      return node.value;
    case "paragraph":
      // Tight list items show their text without paragraph spacing, as CommonMark renders them.
      return context.tight ? <>{inner(node)}</> : <p key={key} class="md-p">{inner(node)}</p>;
    case "heading": {
      if (node.depth === 1) return <h3 key={key} class="md-h1">{inner(node)}</h3>;
      if (node.depth === 2) return <h4 key={key} class="md-h2">{inner(node)}</h4>;
      if (node.depth === 3) return <h5 key={key} class="md-h3">{inner(node)}</h5>;
      const Tag = `h${node.depth}` as "h4" | "h5" | "h6";
      return <Tag key={key}>{inner(node)}</Tag>;
    }
    case "emphasis":
      return <em key={key}>{inner(node)}</em>;
    case "strong":
      return <strong key={key}>{inner(node)}</strong>;
    case "inlineCode":
      return <code key={key} class="md-code">{node.value}</code>;
    case "code":
      return (
        <pre key={key} class="md-pre">
          <code class="md-code">{node.value}</code>
        </pre>
      );
    case "break":
      return <br key={key} />;
    case "thematicBreak":
      return <hr key={key} class="md-hr" />;
    case "blockquote":
      return <blockquote key={key} class="md-quote">{children(node, { ...context, tight: false })}</blockquote>;
    case "list": {
      const items = children(node, { ...context, tight: !node.spread });
      return node.ordered ? (
        <ol key={key} class="md-ol" start={node.start ?? undefined}>{items}</ol>
      ) : (
        <ul key={key} class="md-ul">{items}</ul>
      );
    }
    case "listItem":
      return <li key={key}>{inner(node)}</li>;
    case "link":
      return link(key, node.url, node.title, inner(node));
    case "image":
      return image(key, node.url, node.alt, node.title);
    case "linkReference": {
      const target = context.definitions.get(node.identifier);
      return target ? link(key, target.url, target.title, inner(node)) : <>{inner(node)}</>;
    }
    case "imageReference": {
      const target = context.definitions.get(node.identifier);
      return target ? image(key, target.url, node.alt, target.title) : null;
    }
    default:
      // Raw HTML and definitions show nothing.
      return null;
  }
}

function collectDefinitions(node: Nodes, into: Context["definitions"]): void {
  // The first definition of a label wins, as in CommonMark.
  if (node.type === "definition" && !into.has(node.identifier)) into.set(node.identifier, { url: node.url, title: node.title });
  if ("children" in node) for (const child of node.children) collectDefinitions(child, into);
}

export function renderMarkdown(text: string): ComponentChildren {
  const tree = fromMarkdown(text);
  const definitions: Context["definitions"] = new Map();
  collectDefinitions(tree, definitions);
  return children(tree, { definitions, tight: false });
}

export function MarkdownView(props: { text: string; style?: string }) {
  return <div class={`markdown ${props.style ?? ""}`}>{renderMarkdown(props.text)}</div>;
}
