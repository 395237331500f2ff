import type { ComponentType } from "preact";
import { useState } from "preact/hooks";
import { Pencil, Trash } from "lucide-preact";
import type { LucideProps } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Comment } from "../../api/types";
import { texts } from "../../i18n/texts";
import { formatDateTime } from "../../theme/format";
import { Notice } from "../../theme/Notice";
import { badgeStyle } from "../../theme/styles";
import { CommentEditor } from "./CommentEditor";

export function CommentIconButton(props: {
  label: string;
  onPress: () => void;
  disabled?: boolean;
  danger?: boolean;
  icon: ComponentType<LucideProps>;
}) {
  const Icon = props.icon;
  return (
    <button
      type="button"
      class={`comment-icon-button${props.danger ? " danger" : ""}`}
      title={props.label}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={props.onPress}
    >
      <Icon size={14} aria-hidden="true" />
    </button>
  );
}

export function CommentItem(props: { comment: Comment; onChanged: (comment: Comment) => void; onDeleted: () => void }) {
  const { comment } = props;
  const [editing, setEditing] = useState(false);
  const [editText, setEditText] = useState(comment.body);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const save = async (event: Event) => {
    event.preventDefault();
    setBusy(true);
    try {
      props.onChanged(await commandApi.editComment(comment.id, editText));
      setEditing(false);
      setError(null);
    } catch (failure) {
      setError(describeError(failure));
    } finally {
      setBusy(false);
    }
  };

  const cancel = () => {
    setEditing(false);
    setEditText(comment.body);
    setError(null);
  };

  const remove = async () => {
    if (!globalThis.confirm(texts.comments.confirmDelete)) return;
    setBusy(true);
    try {
      await commandApi.deleteComment(comment.id);
      props.onDeleted();
    } catch (failure) {
      setError(describeError(failure));
      setBusy(false);
    }
  };

  return (
    <li class="comment-item">
      <div class="comment-header">
        <strong class="comment-author">{comment.author_nickname ?? texts.comments.unknownAuthor}</strong>
        {comment.author_role !== "player" && <span class={badgeStyle("violet")}>{texts.comments.staff}</span>}
        {comment.mine && <span class={badgeStyle("muted")}>{texts.comments.you}</span>}
        <time dateTime={comment.created_at}>{formatDateTime(comment.created_at)}</time>
        {comment.edited_at && <span title={formatDateTime(comment.edited_at)}>· {texts.comments.edited}</span>}
        {comment.mine && !editing && (
          <span class="comment-actions">
            <CommentIconButton label={texts.comments.edit} icon={Pencil} disabled={busy} onPress={() => setEditing(true)} />
            <CommentIconButton label={texts.comments.delete} icon={Trash} disabled={busy} danger onPress={remove} />
          </span>
        )}
      </div>
      {editing ? (
        <form onSubmit={save}>
          <CommentEditor
            value={editText}
            onChange={setEditText}
            busy={busy}
            submitLabel={texts.comments.save}
            onCancel={cancel}
            autofocus
          />
        </form>
      ) : (
        <p class="comment-body">{comment.body}</p>
      )}
      {error && <Notice text={error} />}
    </li>
  );
}
