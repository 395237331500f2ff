import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { Modpack, ModpackInput, NewModpackVersion } from "../../../api/types";
import { formatText, texts } from "../../../i18n/texts";
import { Notice, NoteNotice, type Note } from "../../../theme/Notice";
import { fieldLabelStyle, inputStyle, panelStyle, primaryButtonStyle, secondaryButtonStyle, textareaStyle } from "../../../theme/styles";
import { loaderLabel } from "../../../theme/loaderLabel";
import { ImageField } from "../fields/ImageField";
import { slugPattern } from "../fields/patterns";
import { parseVersionFiles } from "./versionFiles";

type Selection = { kind: "new" } | { kind: "edit"; modpack: Modpack } | { kind: "publish"; modpack: Modpack };
type FormProps = { modpack: Modpack | null; onDone: () => void; onCancel: () => void };

export const modpackLoaderKinds = ["vanilla", "fabric", "quilt", "neoforge", "forge"] as const;

function StaffModpackForm(props: FormProps) {
  const { modpack } = props;
  const [slug, setSlug] = useState(modpack?.slug ?? "");
  const [name, setName] = useState(modpack?.name ?? "");
  const [description, setDescription] = useState(modpack?.description ?? "");
  const [imageUrl, setImageUrl] = useState(modpack?.image_url ?? "");
  const [listed, setListed] = useState(modpack?.listed ?? true);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: Event) => {
    event.preventDefault();
    const input: ModpackInput = { name: name.trim(), listed };
    if (!modpack) input.slug = slug.trim();
    if (description.trim() !== "") input.description = description.trim();
    if (imageUrl.trim() !== "") input.image_url = imageUrl.trim();
    setError(null);
    try {
      await commandApi.staffSaveModpack(modpack?.slug ?? null, input);
      props.onDone();
    } catch (failure) {
      setError(describeError(failure));
    }
  };

  return (
    <form class={`${panelStyle} staff-column staff-form-320`} onSubmit={submit}>
      {!modpack && (
        <label class={fieldLabelStyle}>
          {texts.staff.modpacks.slug}
          <input class={inputStyle} required pattern={slugPattern} value={slug} onInput={(e) => setSlug(e.currentTarget.value)} />
        </label>
      )}
      <label class={fieldLabelStyle}>
        {texts.staff.modpacks.name}
        <input class={inputStyle} required value={name} onInput={(e) => setName(e.currentTarget.value)} />
      </label>
      <label class={fieldLabelStyle}>
        {texts.staff.modpacks.description}
        <textarea class={textareaStyle} rows={3} value={description} onInput={(e) => setDescription(e.currentTarget.value)} />
      </label>
      <ImageField label={texts.staff.modpacks.imageUrl} value={imageUrl} onChange={setImageUrl} />
      <label class="staff-check text-sm semibold">
        <input type="checkbox" checked={listed} onChange={(e) => setListed(e.currentTarget.checked)} />
        {texts.staff.modpacks.listed}
      </label>
      {error && <Notice text={error} />}
      <div class="staff-row">
        <button type="submit" class={primaryButtonStyle}>
          {texts.staff.modpacks.save}
        </button>
        <button type="button" class={secondaryButtonStyle} onClick={props.onCancel}>
          {texts.staff.modpacks.cancel}
        </button>
      </div>
    </form>
  );
}

function PublishVersionForm(props: FormProps & { modpack: Modpack }) {
  const latest = props.modpack.latest;
  const [version, setVersion] = useState("");
  const [minecraft, setMinecraft] = useState(latest?.minecraft_version ?? "");
  const [loaderKind, setLoaderKind] = useState(latest?.loader.kind ?? "fabric");
  const [loaderVersion, setLoaderVersion] = useState(latest?.loader.version ?? "");
  const [changelog, setChangelog] = useState("");
  const [filesText, setFilesText] = useState("");
  const [note, setNote] = useState<Note | null>(null);

  const submit = async (event: Event) => {
    event.preventDefault();
    const files = parseVersionFiles(filesText);
    if (typeof files === "number") {
      setNote({ ok: false, text: formatText(texts.staff.modpacks.badLine, { line: files }) });
      return;
    }
    const loader: NewModpackVersion["loader"] = loaderKind === "vanilla" ? { kind: "vanilla" } : { kind: loaderKind, version: loaderVersion.trim() };
    const payload: NewModpackVersion = { version: version.trim(), minecraft_version: minecraft.trim(), loader, files };
    if (changelog.trim() !== "") payload.changelog = changelog.trim();
    setNote(null);
    try {
      const published = await commandApi.staffPublishVersion(props.modpack.slug, payload);
      setNote({ ok: true, text: formatText(texts.staff.modpacks.published, { version: published.version }) });
      props.onDone();
    } catch (failure) {
      setNote({ ok: false, text: describeError(failure) });
    }
  };

  return (
    <form class={`${panelStyle} staff-column staff-form-360`} onSubmit={submit}>
      <h3 class="staff-form-heading">
        {texts.staff.modpacks.publish}: {props.modpack.name}
      </h3>
      <div class="staff-row staff-wrap">
        <label class={fieldLabelStyle}>
          {texts.staff.modpacks.version}
          <input class={`${inputStyle} staff-w-8`} required value={version} onInput={(e) => setVersion(e.currentTarget.value)} />
        </label>
        <label class={fieldLabelStyle}>
          {texts.staff.modpacks.minecraft}
          <input class={`${inputStyle} staff-w-8`} required value={minecraft} onInput={(e) => setMinecraft(e.currentTarget.value)} />
        </label>
        <label class={fieldLabelStyle}>
          {texts.staff.modpacks.loader}
          <select class={inputStyle} value={loaderKind} onChange={(e) => setLoaderKind(e.currentTarget.value)}>
            {modpackLoaderKinds.map((kind) => (
              <option key={kind} value={kind}>
                {loaderLabel({ kind, version: null })}
              </option>
            ))}
          </select>
        </label>
        {loaderKind !== "vanilla" && (
          <label class={fieldLabelStyle}>
            {texts.staff.modpacks.loaderVersion}
            <input class={`${inputStyle} staff-w-9`} required value={loaderVersion} onInput={(e) => setLoaderVersion(e.currentTarget.value)} />
          </label>
        )}
      </div>
      <label class={fieldLabelStyle}>
        {texts.staff.modpacks.changelog}
        <textarea class={textareaStyle} rows={3} value={changelog} onInput={(e) => setChangelog(e.currentTarget.value)} />
      </label>
      <label class={fieldLabelStyle}>
        {texts.staff.modpacks.files}
        <textarea
          class={`${textareaStyle} staff-mono text-xs staff-nowrap-lines`}
          rows={8}
          spellcheck={false}
          wrap="off"
          value={filesText}
          onInput={(e) => setFilesText(e.currentTarget.value)}
        />
        <span class="text-xs text-muted staff-normal">{texts.staff.modpacks.filesHint}</span>
      </label>
      {note && <NoteNotice note={note} />}
      <div class="staff-row">
        <button type="submit" class={primaryButtonStyle}>
          {texts.staff.modpacks.publish}
        </button>
        <button type="button" class={secondaryButtonStyle} onClick={props.onCancel}>
          {texts.staff.modpacks.cancel}
        </button>
      </div>
    </form>
  );
}

export function modpackLine(modpack: Modpack): string {
  const latest = modpack.latest;
  const versionText = latest
    ? `${texts.staff.modpacks.latest} ${latest.version} (${latest.minecraft_version}, ${loaderLabel(latest.loader)})`
    : texts.staff.modpacks.none;
  return `${modpack.slug} · ${versionText}${modpack.listed ? "" : ` · ${texts.staff.modpacks.unlisted}`}`;
}

export function StaffModpacksPage() {
  const [modpacks, setModpacks] = useState<Modpack[] | null>(null);
  const [selection, setSelection] = useState<Selection | null>(null);
  const [error, setError] = useState<string | null>(null);

  // A later good load leaves an earlier failure shown until the page is left.
  const load = () => commandApi.staffModpacks().then(setModpacks, (failure) => setError(describeError(failure)));
  useEffect(() => void load(), []);

  const done = () => {
    setSelection(null);
    void load();
  };
  const cancel = () => setSelection(null);
  const formKey = selection && (selection.kind === "new" ? "new" : `${selection.kind}:${selection.modpack.slug}`);

  return (
    <div class="staff-row staff-wrap staff-top staff-gap-20">
      <div class="staff-column-8 staff-w-28">
        <button type="button" class={`${primaryButtonStyle} self-start`} onClick={() => setSelection({ kind: "new" })}>
          {texts.staff.modpacks.newModpack}
        </button>
        {error && <Notice text={error} />}
        {modpacks?.length === 0 && <p class="text-sm text-muted">{texts.staff.modpacks.empty}</p>}
        {modpacks && modpacks.length > 0 && (
          <ul class="staff-column-6">
            {modpacks.map((modpack) => (
              <li key={modpack.slug} class="staff-modpack-row">
                <div class="staff-grow staff-min-0">
                  <div class="text-sm staff-bold ellipsis">{modpack.name}</div>
                  <div class="text-xs text-muted">{modpackLine(modpack)}</div>
                </div>
                <button type="button" class="qm-button qm-button-secondary staff-h-32 text-xs" onClick={() => setSelection({ kind: "edit", modpack })}>
                  {texts.staff.modpacks.edit}
                </button>
                <button type="button" class="qm-button qm-button-primary staff-h-32 staff-px-12 text-xs" onClick={() => setSelection({ kind: "publish", modpack })}>
                  {texts.staff.modpacks.publish}
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      {selection?.kind === "publish" && <PublishVersionForm key={formKey} modpack={selection.modpack} onDone={done} onCancel={cancel} />}
      {selection && selection.kind !== "publish" && (
        <StaffModpackForm key={formKey} modpack={selection.kind === "edit" ? selection.modpack : null} onDone={done} onCancel={cancel} />
      )}
    </div>
  );
}
