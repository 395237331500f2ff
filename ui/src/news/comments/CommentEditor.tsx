import { useEffect, useRef } from "preact/hooks";
import { commentMaxLength } from "../../api/constants";
import { formatText, texts } from "../../i18n/texts";
import { primaryButtonStyle, secondaryButtonStyle, textareaStyle } from "../../theme/styles";

/** Code points of the trimmed text, so an emoji counts once. */
export function commentLength(value: string): number {
  return [...value.trim()].length;
}

export function CommentEditor(props: {
  value: string;
  onChange: (value: string) => void;
  busy: boolean;
  submitLabel: string;
  onCancel?: () => void;
  autofocus?: boolean;
}) {
  const area = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    if (props.autofocus) area.current?.focus();
  }, []);
  const count = commentLength(props.value);
  const tooLong = count > commentMaxLength;
  return (
    <div class="comment-editor">
      <textarea
        ref={area}
        rows={3}
        class={textareaStyle}
        placeholder={texts.comments.placeholder}
        aria-label={texts.comments.placeholder}
        value={props.value}
        onInput={(e) => props.onChange(e.currentTarget.value)}
      />
      <div class="comment-editor-row">
        <button type="submit" class={primaryButtonStyle} disabled={props.busy || count === 0 || tooLong}>
          {props.busy ? texts.comments.posting : props.submitLabel}
        </button>
        {props.onCancel && (
          <button type="button" class={secondaryButtonStyle} onClick={props.onCancel}>
            {texts.comments.cancel}
          </button>
        )}
        <span class={`comment-counter ${tooLong ? "too-long" : ""}`}>
          {formatText(texts.comments.counter, { count, max: String(commentMaxLength) })}
        </span>
      </div>
    </div>
  );
}
