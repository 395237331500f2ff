import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../api";
import type { NewsItem } from "../../api/types";
import { texts } from "../../i18n/texts";
import { NewsCard } from "../../news/NewsCard";
import { Link } from "../../router/Link";

export function HomeNews() {
  const [news, setNews] = useState<NewsItem[] | "error" | null>(null);
  useEffect(() => {
    commandApi.news(3, 0).then(setNews, () => setNews("error"));
  }, []);

  return (
    <section class="home-news" aria-label={texts.home.news}>
      <div class="home-news-head">
        <h2 class="home-news-title">{texts.home.news}</h2>
        {Array.isArray(news) && news.length > 0 && (
          <Link to="/news" class="home-all-news">
            {texts.home.allNews}
          </Link>
        )}
      </div>
      {news === "error" && <p class="panel panel-14 home-news-note">{texts.home.newsOffline}</p>}
      {Array.isArray(news) && news.length === 0 && <p class="panel panel-14 home-news-note">{texts.home.noNews}</p>}
      {Array.isArray(news) && news.map((item) => <NewsCard key={item.id} item={item} compact />)}
    </section>
  );
}
