import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { CircleExclamationPoint, CircleCheck, Info } from "lucide-preact";
import { lookupErrorDetails } from "../api/errors";
import { texts } from "../i18n/texts";

export type NoticeTone = "error" | "success" | "info";

export interface Note {
  ok: boolean;
  text: string;
}

const toneIcons = { error: CircleExclamationPoint, success: CircleCheck, info: Info };

export function Notice(props: {
  text: string;
  title?: string;
  tone?: NoticeTone;
  className?: string;
  children?: ComponentChildren;
}) {
  const tone = props.tone ?? "error";
  const Icon = toneIcons[tone];
  const details = tone === "error" ? lookupErrorDetails(props.text) : undefined;
  return (
    <div role={tone === "error" ? "alert" : "status"} class={`qm-notice notice-${tone} ${props.className ?? ""}`}>
      <Icon size={18} aria-hidden="true" class="qm-notice-icon" />
      <div class="qm-notice-body">
        {props.title && <strong>{props.title}</strong>}
        <div>{props.text}</div>
        {props.children}
        {details !== undefined && <ErrorDetails text={details} />}
      </div>
    </div>
  );
}

export function NoteNotice(props: { note: Note; className?: string }) {
  return <Notice text={props.note.text} tone={props.note.ok ? "success" : "error"} className={props.className} />;
}

export function ErrorDetails(props: { text: string }) {
  const [copied, setCopied] = useState(false);
  const copy = () => {
    navigator.clipboard?.writeText(props.text).then(
      () => setCopied(true),
      () => undefined,
    );
  };
  return (
    <details class="qm-details">
      <summary>{texts.alert.details}</summary>
      <div class="qm-details-row">
        <code class="qm-details-code">{props.text}</code>
        <button type="button" class="qm-details-copy" onClick={copy}>
          {copied ? texts.alert.copied : texts.alert.copy}
        </button>
      </div>
    </details>
  );
}
