import { useEffect, useState } from "preact/hooks";
import { Pin, Trash2 } from "lucide-preact";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { NewsItem } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { formatNewsDate } from "../../../news/NewsCard";
import { Notice } from "../../../theme/Notice";
import { primaryButtonStyle } from "../../../theme/styles";
import { NewsStatusLabel } from "./NewsStatusLabel";
import { StaffNewsEditor } from "./StaffNewsEditor";

const pageSize = 50;

export function StaffNewsPage() {
  const [posts, setPosts] = useState<NewsItem[] | null>(null);
  const [selection, setSelection] = useState<NewsItem | "new" | null>(null);
  const [error, setError] = useState<string | null>(null);

  const load = () =>
    commandApi.staffNews(pageSize, 0).then(
      (list) => {
        setPosts(list);
        setError(null);
      },
      (failure) => setError(describeError(failure)),
    );
  useEffect(() => void load(), []);

  const remove = async (post: NewsItem) => {
    if (!window.confirm(`${texts.staff.news.confirmDelete}\n\n${post.title}`)) return;
    try {
      await commandApi.staffDeleteNews(post.id);
      setPosts((list) => list && list.filter((item) => item.id !== post.id));
    } catch (failure) {
      setError(describeError(failure));
    }
  };

  if (selection) {
    return (
      <StaffNewsEditor
        key={selection === "new" ? "new" : selection.id}
        item={selection === "new" ? null : selection}
        onDone={() => {
          setSelection(null);
          void load();
        }}
        onCancel={() => setSelection(null)}
      />
    );
  }

  return (
    <div class="staff-column staff-w-48">
      <button type="button" class={`${primaryButtonStyle} self-start`} onClick={() => setSelection("new")}>
        {texts.staff.news.create}
      </button>
      {error && <Notice text={error} />}
      {!error && posts?.length === 0 && <p class="text-sm text-muted">{texts.staff.news.empty}</p>}
      {posts && (
        <ul class="staff-column-8">
          {posts.map((post) => (
            <li key={post.id} class="staff-news-row">
              {post.image_url ? <img class="staff-news-cover" src={post.image_url} alt="" referrerpolicy="no-referrer" /> : <span class="staff-news-cover empty" />}
              <div class="staff-grow staff-min-0">
                <div class="staff-news-title text-sm">
                  {post.pinned && <Pin size={13} class="text-accent" role="img" aria-label={texts.news.pinned} />}
                  <span class="ellipsis">{post.title}</span>
                </div>
                <div class="text-xs text-muted">
                  <NewsStatusLabel status={post.status} /> · {formatNewsDate(post.published_at)}
                </div>
              </div>
              <button type="button" class="qm-button qm-button-secondary staff-h-32 text-xs" onClick={() => setSelection(post)}>
                {texts.staff.news.edit}
              </button>
              <button
                type="button"
                class="staff-trash"
                title={texts.staff.news.delete}
                aria-label={`${texts.staff.news.delete}: ${post.title}`}
                onClick={() => void remove(post)}
              >
                <Trash2 size={16} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
