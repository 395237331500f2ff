import type { JSX } from "preact";

// Named looks are classes of the style sheet, so hover, focus and disabled states live there too.
export const inputStyle = "qm-input";
export const textareaStyle = "qm-input qm-textarea";
export const primaryButtonStyle = "qm-button qm-button-primary";
export const secondaryButtonStyle = "qm-button qm-button-secondary";
export const dangerButtonStyle = "qm-button qm-button-secondary qm-button-danger";
export const smallButtonStyle = "qm-button-small";
export const panelStyle = "panel qm-panel";
export const fieldLabelStyle = "qm-field-label";
export const panelTitleStyle = "qm-panel-title";
export const heroPlayButtonStyle = "qm-hero-play";
export const settingsFieldStyle = "qm-settings-field";

export type BadgeTone = "accent" | "teal" | "sky" | "violet" | "rose" | "lime" | "ok" | "danger" | "muted";

export function badgeStyle(tone: BadgeTone): string {
  return `qm-badge tone-${tone}`;
}

const loaderTones: Record<string, BadgeTone> = {
  vanilla: "teal",
  fabric: "lime",
  quilt: "violet",
  neoForge: "accent",
  neoforge: "accent",
  forge: "sky",
};

export function loaderTone(kind: string): BadgeTone {
  return Object.prototype.hasOwnProperty.call(loaderTones, kind) ? loaderTones[kind]! : "muted";
}

export function loaderBadgeStyle(kind: string): string {
  return badgeStyle(loaderTone(kind));
}

export type SectionColor = "teal" | "sky" | "rose" | "violet" | "lime" | "accent";

export function sectionVariable(color: SectionColor): JSX.CSSProperties {
  return { "--section": `var(--color-${color})` } as JSX.CSSProperties;
}
