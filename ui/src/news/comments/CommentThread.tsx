import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Comment } from "../../api/types";
import { texts } from "../../i18n/texts";
import { accountStore } from "../../stores/account";
import { useStore } from "../../stores/store";
import { Notice } from "../../theme/Notice";
import { secondaryButtonStyle } from "../../theme/styles";
import { CommentComposer } from "./CommentComposer";
import { CommentItem } from "./CommentItem";
import { CommentSignInHint } from "./CommentSignInHint";

export const commentPageSize = 20;

export function CommentThread(props: { newsId: string; onTotal: (total: number) => void }) {
  const account = useStore(accountStore);
  const [comments, setComments] = useState<Comment[]>([]);
  const [total, setTotalState] = useState(0);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);

  const setTotal = (next: number) => {
    const kept = Math.max(0, next);
    setTotalState(kept);
    props.onTotal(kept);
  };

  const load = (offset: number) => {
    setLoading(true);
    commandApi
      .newsComments(props.newsId, commentPageSize, offset)
      .then(
        (page) => {
          setComments((shown) => (offset === 0 ? page.comments : [...shown, ...page.comments]));
          setTotal(page.total);
          setError(null);
        },
        (failure: unknown) => setError(describeError(failure)),
      )
      .finally(() => setLoading(false));
  };
  useEffect(() => load(0), [props.newsId]);

  const replace = (changed: Comment) => setComments((shown) => shown.map((c) => (c.id === changed.id ? changed : c)));
  const remove = (id: string) => {
    setComments((shown) => shown.filter((c) => c.id !== id));
    setTotal(total - 1);
  };
  const append = (posted: Comment) => {
    setComments((shown) => [...shown, posted]);
    setTotal(total + 1);
  };

  return (
    <div class="comment-thread">
      {error && <Notice text={error} />}
      {!error && !loading && comments.length === 0 && <p class="text-sm text-subtle">{texts.comments.empty}</p>}
      {comments.length > 0 && (
        <ul class="comment-list">
          {comments.map((comment) => (
            <CommentItem key={comment.id} comment={comment} onChanged={replace} onDeleted={() => remove(comment.id)} />
          ))}
        </ul>
      )}
      {loading && <p class="text-sm text-muted">{texts.comments.loading}</p>}
      {!loading && comments.length < total && (
        <button type="button" class={`${secondaryButtonStyle} self-start`} onClick={() => load(comments.length)}>
          {texts.comments.loadMore}
        </button>
      )}
      {account.status === "signedIn" ? (
        account.me.email_verified === false || account.me.email_verified === undefined ? (
          <CommentSignInHint text={texts.comments.verifyEmail} />
        ) : (
          <CommentComposer newsId={props.newsId} onPosted={append} />
        )
      ) : account.status === "loading" ? null : (
        <CommentSignInHint text={texts.comments.signIn} />
      )}
    </div>
  );
}
