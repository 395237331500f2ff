import { useState } from "preact/hooks";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Comment } from "../../api/types";
import { texts } from "../../i18n/texts";
import { Notice } from "../../theme/Notice";
import { CommentEditor } from "./CommentEditor";

export function CommentComposer(props: { newsId: string; onPosted: (comment: Comment) => void }) {
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: Event) => {
    event.preventDefault();
    setBusy(true);
    try {
      const posted = await commandApi.postComment(props.newsId, text);
      props.onPosted(posted);
      setText("");
      setError(null);
    } catch (failure) {
      setError(describeError(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form class="comment-composer" onSubmit={submit}>
      <CommentEditor value={text} onChange={setText} busy={busy} submitLabel={texts.comments.post} />
      {error && <Notice text={error} />}
    </form>
  );
}
