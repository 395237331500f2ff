import type { GameVersion } from "../../api/types";
import { texts } from "../../i18n/texts";
import { Notice } from "../../theme/Notice";

export type VersionsState =
  | { status: "loading" }
  | { status: "ready"; versions: GameVersion[] }
  | { status: "error"; message: string };

export function VersionPicker(props: {
  state: VersionsState;
  selected: string | null;
  onSelect: (id: string) => void;
  onRetry: () => void;
}) {
  const { state } = props;
  if (state.status === "loading") return <p class="version-loading">{texts.home.loading}</p>;
  if (state.status === "error") {
    return (
      <Notice className="version-error" title={texts.home.loadError} text={state.message}>
        <button type="button" class="retry-button" onClick={props.onRetry}>
          {texts.home.retry}
        </button>
      </Notice>
    );
  }
  return (
    <label class="version-row">
      {texts.home.version}
      <select class="version-select" value={props.selected ?? ""} onChange={(e) => props.onSelect(e.currentTarget.value)}>
        {state.versions.map((version) => (
          <option key={version.id} value={version.id}>
            {version.id}
          </option>
        ))}
      </select>
    </label>
  );
}
