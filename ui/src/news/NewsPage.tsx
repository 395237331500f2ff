import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../api";
import { describeError } from "../api/errors";
import type { NewsItem } from "../api/types";
import { texts } from "../i18n/texts";
import { Notice } from "../theme/Notice";
import { secondaryButtonStyle } from "../theme/styles";
import { NewsCard } from "./NewsCard";

export const newsPageSize = 10;

export function NewsPage() {
  const [items, setItems] = useState<NewsItem[]>([]);
  const [loading, setLoading] = useState(true);
  const [hasMore, setHasMore] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const load = (offset: number) => {
    setLoading(true);
    commandApi
      .news(newsPageSize, offset)
      .then(
        (page) => {
          setItems((shown) => (offset === 0 ? page : [...shown, ...page]));
          setHasMore(page.length === newsPageSize);
          setError(null);
        },
        (failure: unknown) => setError(describeError(failure)),
      )
      .finally(() => setLoading(false));
  };
  useEffect(() => load(0), []);

  return (
    <div class="news-page">
      <h1 class="page-heading">{texts.news.title}</h1>
      {error && <Notice text={error} />}
      {!error && !loading && items.length === 0 && <p class="text-muted">{texts.home.noNews}</p>}
      {items.map((item) => (
        <NewsCard key={item.id} item={item} comments />
      ))}
      {loading && <p class="text-muted text-sm">{texts.news.loading}</p>}
      {hasMore && !loading && (
        <button type="button" class={`${secondaryButtonStyle} self-start`} onClick={() => load(items.length)}>
          {texts.news.loadMore}
        </button>
      )}
    </div>
  );
}
