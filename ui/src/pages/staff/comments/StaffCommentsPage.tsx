import { useEffect, useRef, useState } from "preact/hooks";
import { Eye, EyeOff, Trash2 } from "lucide-preact";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { StaffComment } from "../../../api/types";
import { formatText, texts } from "../../../i18n/texts";
import { formatDateTime } from "../../../theme/format";
import { Notice } from "../../../theme/Notice";
import { badgeStyle, dangerButtonStyle, inputStyle, secondaryButtonStyle } from "../../../theme/styles";

export const commentPageSize = 50;
export const commentSearchDelayMs = 250;

type VisibilityFilter = "all" | "visible" | "hidden";
const hiddenValue: Record<VisibilityFilter, boolean | null> = { all: null, visible: false, hidden: true };

function StaffCommentRow(props: { comment: StaffComment; onChange: (comment: StaffComment) => void; onDelete: () => void }) {
  const { comment } = props;
  const [reason, setReason] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const setHidden = async (hidden: boolean) => {
    setBusy(true);
    try {
      const trimmed = reason.trim();
      const answer = await commandApi.staffSetCommentHidden(comment.id, hidden, hidden && trimmed !== "" ? trimmed : null);
      setReason("");
      setError(null);
      props.onChange(answer);
    } catch (failure) {
      setError(describeError(failure));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!window.confirm(`${texts.staff.comments.confirmDelete}\n\n${comment.body.slice(0, 200)}`)) return;
    setBusy(true);
    try {
      await commandApi.staffDeleteComment(comment.id);
      props.onDelete();
    } catch (failure) {
      setError(describeError(failure));
      setBusy(false);
    }
  };

  return (
    <li class={`panel staff-comment${comment.hidden ? " hidden-comment" : ""}`}>
      <div class="staff-comment-head text-xs text-subtle">
        <strong class="text-sm staff-text">{comment.author_nickname ?? comment.author_id}</strong>
        <span>{formatText(texts.staff.comments.under, { title: comment.news_title })}</span>
        <time dateTime={comment.created_at}>{formatDateTime(comment.created_at)}</time>
        {comment.edited_at && <span>· {texts.staff.comments.edited}</span>}
        {comment.hidden && (
          <span class={badgeStyle("danger")}>
            <EyeOff size={12} aria-hidden="true" />
            {texts.staff.comments.hidden}
          </span>
        )}
      </div>
      <p class="staff-comment-body text-sm text-muted">{comment.body}</p>
      {comment.hidden && (
        <p class="text-xs text-subtle">
          {formatText(texts.staff.comments.hiddenBy, { nickname: comment.hidden_by_nickname ?? "—" })}
          {comment.hidden_at && ` · ${formatDateTime(comment.hidden_at)}`}
          {comment.hidden_reason && ` · ${comment.hidden_reason}`}
        </p>
      )}
      <div class="staff-row staff-wrap">
        {comment.hidden ? (
          <button type="button" class={secondaryButtonStyle} disabled={busy} onClick={() => setHidden(false)}>
            <Eye size={15} aria-hidden="true" />
            {texts.staff.comments.unhide}
          </button>
        ) : (
          <>
            <input
              class={`${inputStyle} staff-grow`}
              maxLength={500}
              placeholder={texts.staff.comments.reason}
              aria-label={texts.staff.comments.reason}
              value={reason}
              onInput={(e) => setReason(e.currentTarget.value)}
            />
            <button type="button" class={secondaryButtonStyle} disabled={busy} onClick={() => setHidden(true)}>
              <EyeOff size={15} aria-hidden="true" />
              {texts.staff.comments.hide}
            </button>
          </>
        )}
        <button type="button" class={dangerButtonStyle} disabled={busy} onClick={remove}>
          <Trash2 size={15} aria-hidden="true" />
          {texts.staff.comments.delete}
        </button>
      </div>
      {error && <Notice text={error} />}
    </li>
  );
}

export function StaffCommentsPage() {
  const [query, setQuery] = useState("");
  const [filter, setFilter] = useState<VisibilityFilter>("all");
  const [comments, setComments] = useState<StaffComment[]>([]);
  const [hasMore, setHasMore] = useState(false);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [doneNote, setDoneNote] = useState<string | null>(null);
  const shown = useRef<StaffComment[]>([]);
  shown.current = comments;

  const load = (offset: number) => {
    commandApi.staffComments({ q: query, hidden: hiddenValue[filter], news_id: null }, commentPageSize, offset).then(
      (page) => {
        setComments((list) => (offset === 0 ? page : [...list, ...page]));
        setHasMore(page.length === commentPageSize);
        setError(null);
        setLoading(false);
      },
      (failure) => {
        setError(describeError(failure));
        setLoading(false);
      },
    );
  };

  useEffect(() => {
    const timer = setTimeout(() => load(0), commentSearchDelayMs);
    return () => clearTimeout(timer);
  }, [query, filter]);

  const choose = (next: VisibilityFilter) => {
    if (next === filter) return;
    setFilter(next);
    setLoading(true);
  };

  const changed = (answer: StaffComment) => {
    const wanted = hiddenValue[filter];
    setComments((list) =>
      list.map((item) => (item.id === answer.id ? answer : item)).filter((item) => wanted === null || item.hidden === wanted),
    );
    setDoneNote(texts.staff.comments.done);
  };

  const deleted = (id: string) => {
    setComments((list) => list.filter((item) => item.id !== id));
    setDoneNote(texts.staff.comments.done);
  };

  const filters: [VisibilityFilter, string][] = [
    ["all", texts.staff.comments.all],
    ["visible", texts.staff.comments.visible],
    ["hidden", texts.staff.comments.hiddenOnly],
  ];

  return (
    <div class="staff-column staff-w-48">
      <div class="staff-row staff-wrap">
        <input
          type="search"
          class={`${inputStyle} staff-on-surface staff-w-18`}
          placeholder={texts.staff.comments.search}
          aria-label={texts.staff.comments.search}
          value={query}
          onInput={(e) => {
            setQuery(e.currentTarget.value);
            setLoading(true);
          }}
        />
        <div class="staff-toggle-group" role="group" aria-label={texts.staff.comments.filterLabel}>
          {filters.map(([value, label]) => (
            <button key={value} type="button" class={`staff-toggle${filter === value ? " active" : ""}`} aria-pressed={filter === value} onClick={() => choose(value)}>
              {label}
            </button>
          ))}
        </div>
      </div>
      {error ? <Notice text={error} /> : doneNote && <Notice text={doneNote} tone="success" />}
      {!error && !loading && comments.length === 0 && <p class="text-sm text-muted">{texts.staff.comments.empty}</p>}
      <ul class="staff-column-8">
        {comments.map((comment) => (
          <StaffCommentRow key={comment.id} comment={comment} onChange={changed} onDelete={() => deleted(comment.id)} />
        ))}
      </ul>
      {hasMore && !loading && (
        <button
          type="button"
          class={`${secondaryButtonStyle} self-start`}
          onClick={() => {
            setLoading(true);
            load(shown.current.length);
          }}
        >
          {texts.staff.comments.loadMore}
        </button>
      )}
    </div>
  );
}
