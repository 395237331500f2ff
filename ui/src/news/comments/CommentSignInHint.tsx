import { texts } from "../../i18n/texts";
import { Link } from "../../router/Link";

export function CommentSignInHint(props: { text: string }) {
  return (
    <div class="comment-hint">
      {props.text}{" "}
      <Link to="/account" class="link">
        {texts.comments.openAccount}
      </Link>
    </div>
  );
}
