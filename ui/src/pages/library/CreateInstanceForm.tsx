import { useEffect, useRef, useState } from "preact/hooks";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { GameVersion, Instance, Loader, LoaderKind } from "../../api/types";
import { formatText, texts } from "../../i18n/texts";
import { loaderKindLabel } from "../../theme/loaderLabel";
import { Notice } from "../../theme/Notice";
import {
  deriveLoaderState,
  fetchLoaderVersions,
  loaderKinds,
  nameMaxLength,
  newInstanceName,
  type LoaderInfo,
} from "./library";

export function CreateInstanceForm(props: { onCreated: (instance: Instance) => void; onCancel: () => void }) {
  const [versions, setVersions] = useState<GameVersion[]>([]);
  const [name, setName] = useState("");
  const [version, setVersion] = useState("");
  const [loader, setLoader] = useState<LoaderKind>("vanilla");
  const [loaderInfo, setLoaderInfo] = useState<LoaderInfo | null>(null);
  const [loaderChoice, setLoaderChoice] = useState("");
  const [error, setError] = useState<string | null>(null);
  // The answer of a loader request counts only while its version is still the chosen one.
  const chosenVersion = useRef("");
  const open = useRef(true);

  useEffect(() => {
    commandApi.minecraftVersions(false).then(
      (list) => {
        if (!open.current) return;
        setVersions(list);
        setVersion((current) => current || (list[0]?.id ?? ""));
      },
      (failure) => open.current && setError(describeError(failure)),
    );
    return () => {
      open.current = false;
    };
  }, []);

  useEffect(() => {
    chosenVersion.current = version;
    if (version === "") return;
    fetchLoaderVersions(version).then((loaders) => {
      if (open.current && chosenVersion.current === version) setLoaderInfo({ version, loaders });
    });
  }, [version]);

  const derived = deriveLoaderState(loaderInfo, version, loader, loaderChoice);
  useEffect(() => {
    if (derived.fallBack) {
      setLoader("vanilla");
      setLoaderChoice("");
      setError(null);
    }
  }, [derived.fallBack]);

  const chooseLoader = (kind: LoaderKind) => {
    setLoader(kind);
    setLoaderChoice("");
    setError(null);
  };
  const lists = derived.ready ? loaderInfo!.loaders : null;
  const list = loader !== "vanilla" && lists ? lists[loader] : null;
  const cannotCreate = version === "" || (loader !== "vanilla" && derived.effectiveVersion === null);

  const submit = (event: Event) => {
    event.preventDefault();
    if (cannotCreate) return;
    setError(null);
    const argument: Loader =
      loader === "vanilla" ? { kind: "vanilla" } : { kind: loader, version: derived.effectiveVersion! };
    commandApi.createInstance(newInstanceName(name, version), version, argument).then(props.onCreated, (failure) => {
      if (open.current) setError(describeError(failure));
    });
  };

  return (
    <form class="panel library-form" onSubmit={submit}>
      <h2 class="library-form-title">{texts.library.create}</h2>
      <label class="qm-field-label">
        {texts.library.name}
        <input
          class="library-input"
          maxLength={nameMaxLength}
          value={name}
          placeholder={version ? `Minecraft ${version}` : ""}
          onInput={(e) => setName(e.currentTarget.value)}
        />
      </label>
      <label class="qm-field-label">
        {texts.library.version}
        <select
          class="library-input"
          value={version}
          onChange={(e) => {
            setVersion(e.currentTarget.value);
            setLoaderChoice("");
            setError(null);
          }}
        >
          {versions.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {entry.id}
            </option>
          ))}
        </select>
      </label>
      <fieldset class="library-loaders">
        <legend class="qm-field-label">{texts.library.loader}</legend>
        <div class="library-loader-row">
          {(["vanilla", ...loaderKinds] as LoaderKind[]).map((kind) => {
            const unavailable = kind !== "vanilla" && derived.unavailable.includes(kind);
            const label = loaderKindLabel(kind);
            return (
              <button
                key={kind}
                type="button"
                class={`library-loader${loader === kind ? " chosen" : ""}`}
                aria-pressed={loader === kind}
                disabled={unavailable}
                title={unavailable ? formatText(texts.library.noBuild, { loader: label, version }) : undefined}
                onClick={() => chooseLoader(kind)}
              >
                {label}
              </button>
            );
          })}
        </div>
      </fieldset>
      {derived.unavailable.length > 0 && (
        <Notice
          tone="info"
          text={formatText(texts.library.noBuilds, {
            version,
            loaders: derived.unavailable.map(loaderKindLabel).join(", "),
          })}
        />
      )}
      {loader !== "vanilla" && !derived.checkFailed && (
        <label class="qm-field-label">
          {texts.library.loaderVersion}
          <select
            class="library-input"
            disabled={!derived.ready}
            value={derived.ready ? (derived.effectiveVersion ?? "") : ""}
            onChange={(e) => setLoaderChoice(e.currentTarget.value)}
          >
            {!derived.ready ? (
              <option value="">…</option>
            ) : (
              (list ?? []).map((entry) => (
                <option key={entry.version} value={entry.version}>
                  {entry.stable ? entry.version : `${entry.version} (beta)`}
                </option>
              ))
            )}
          </select>
        </label>
      )}
      {loader !== "vanilla" && derived.checkFailed && (
        <Notice text={formatText(texts.library.loaderCheckFailed, { loader: loaderKindLabel(loader) })} />
      )}
      {error && <Notice text={error} />}
      <div class="library-form-buttons">
        <button type="submit" class="library-create" disabled={cannotCreate}>
          {texts.library.createAction}
        </button>
        <button type="button" class="library-button" onClick={props.onCancel}>
          {texts.library.cancel}
        </button>
      </div>
    </form>
  );
}
