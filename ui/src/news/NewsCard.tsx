import { Pin } from "lucide-preact";
import type { NewsItem } from "../api/types";
import { texts } from "../i18n/texts";
import { CommentsSection } from "./comments/CommentsSection";
import { formatDate } from "../theme/format";
import { MarkdownView } from "./markdown";

export function formatNewsDate(value: string): string {
  return value ? formatDate(value) : value;
}

export function NewsCard(props: { item: NewsItem; compact?: boolean; comments?: boolean }) {
  const { item, compact = false } = props;
  return (
    <article class="panel news-card">
      {item.image_url && (
        <img
          class={`news-cover${compact ? " compact" : ""}`}
          src={item.image_url}
          alt=""
          loading="lazy"
          referrerpolicy="no-referrer"
        />
      )}
      <div class="news-body">
        <div class="news-meta">
          {item.pinned && (
            <span class="news-pinned">
              <Pin size={12} aria-hidden="true" />
              {texts.news.pinned}
            </span>
          )}
          <time dateTime={item.published_at}>{formatNewsDate(item.published_at)}</time>
        </div>
        <h2 class="news-title">{item.title}</h2>
        <MarkdownView text={item.body} style={`text-muted${compact ? " clamp-4" : ""}`} />
      </div>
      {props.comments && <CommentsSection newsId={item.id} count={item.comment_count ?? 0} />}
    </article>
  );
}
