import type { NewsItem } from "../../../api/types";
import { texts } from "../../../i18n/texts";

const tones = { draft: "text-muted", scheduled: "text-accent", published: "text-ok" } as const;

export function NewsStatusLabel(props: { status: NewsItem["status"] }) {
  const status = props.status ?? "published";
  return <span class={`semibold ${tones[status]}`}>{texts.staff.news.status[status]}</span>;
}
