import { useState } from "preact/hooks";
import { MessageSquare } from "lucide-preact";
import { formatText, texts } from "../../i18n/texts";
import { CommentThread } from "./CommentThread";

export function CommentsSection(props: { newsId: string; count: number }) {
  const [open, setOpen] = useState(false);
  const [total, setTotal] = useState(props.count);
  return (
    <div class="comments-section">
      <button type="button" class="comments-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        <MessageSquare size={16} class="text-violet" aria-hidden="true" />
        {open ? texts.comments.hide : formatText(texts.comments.show, { count: total })}
      </button>
      {open && <CommentThread newsId={props.newsId} onTotal={setTotal} />}
    </div>
  );
}
