import { useEffect, useState } from "preact/hooks";
import { Play, Trash2, Wrench } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Instance, ModFile } from "../../api/types";
import { texts } from "../../i18n/texts";
import { gameStore, isGameBusy, startPlay, startRepair } from "../../stores/game";
import { useStore } from "../../stores/store";
import { formatTimestamp } from "../../theme/format";
import { Notice } from "../../theme/Notice";
import { memoryCaption } from "../SettingsPage";
import { badgeStyle, loaderBadgeStyle } from "../../theme/styles";
import { loaderLabel } from "../../theme/loaderLabel";
import { formatPlayTime, memoryRange, nameMaxLength } from "./library";

function lastPlayedText(lastPlayed: number | null): string {
  return lastPlayed === null ? texts.library.never : formatTimestamp(lastPlayed);
}

/** "changed" reloads the list with this instance preferred; the command's own result is not used. */
export function InstanceDetails(props: { instance: Instance; changed: (preferredId: string) => void }) {
  const { instance } = props;
  const busy = isGameBusy(useStore(gameStore));
  const [name, setName] = useState(instance.name);
  const [mods, setMods] = useState<ModFile[]>([]);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const loadMods = () =>
    commandApi.listMods(instance.id).then(setMods, (failure) => setError(describeError(failure)));
  useEffect(() => {
    loadMods();
  }, []);

  const afterChange = (command: Promise<unknown>) =>
    command.then(
      () => props.changed(instance.id),
      (failure) => setError(describeError(failure)),
    );
  const storeMemory = (memoryMb: number | null) => afterChange(commandApi.setInstanceMemory(instance.id, memoryMb));
  const sliderReleased = (event: Event) =>
    storeMemory(Number((event.currentTarget as HTMLInputElement).value));

  return (
    <div class="library-details">
      <div class="panel library-header">
        <div class="library-header-text">
          <div class="library-badges">
            <span class={badgeStyle("muted")}>{instance.version}</span>
            <span class={loaderBadgeStyle(instance.loader.kind)}>{loaderLabel(instance.loader)}</span>
          </div>
          <h2 class="library-instance-name">{instance.name}</h2>
          <p class="text-sm text-muted">
            {texts.library.playTime}: {formatPlayTime(instance.playTimeSecs)} · {texts.library.lastPlayed}:{" "}
            {lastPlayedText(instance.lastPlayed)}
          </p>
        </div>
        <button
          type="button"
          class="library-play"
          disabled={busy}
          onClick={() =>
            startPlay({ kind: "instance", instanceId: instance.id, title: instance.name }, () => props.changed(instance.id))
          }
        >
          <Play size={20} fill="currentColor" aria-hidden="true" />
          {texts.library.play.toUpperCase()}
        </button>
      </div>
      {error && <Notice text={error} />}
      <div class="library-columns">
        <div class="panel-14 library-panel">
          <form
            class="library-rename"
            onSubmit={(event) => {
              event.preventDefault();
              afterChange(commandApi.renameInstance(instance.id, name));
            }}
          >
            <label for="instance-name" class="qm-field-label">
              {texts.library.name}
            </label>
            <div class="library-rename-row">
              <input
                id="instance-name"
                class="library-input library-grow"
                maxLength={nameMaxLength}
                value={name}
                onInput={(e) => setName(e.currentTarget.value)}
              />
              <button type="submit" class="library-button" disabled={name.trim() === instance.name}>
                {texts.library.save}
              </button>
            </div>
          </form>
          <label class="library-memory">
            <input
              type="checkbox"
              class="accent-check"
              checked={instance.memoryMb !== null}
              onChange={(e) => storeMemory(e.currentTarget.checked ? memoryRange.initial : null)}
            />
            <span>
              {texts.library.memory}
              {instance.memoryMb !== null && `: ${memoryCaption(instance.memoryMb)}`}
            </span>
          </label>
          {instance.memoryMb !== null && (
            <input
              type="range"
              class="accent-range"
              aria-label={texts.library.memory}
              min={memoryRange.min}
              max={memoryRange.max}
              step={memoryRange.step}
              defaultValue={String(instance.memoryMb)}
              onPointerUp={sliderReleased}
              onKeyUp={sliderReleased}
            />
          )}
          <div class="library-actions">
            <button type="button" class="library-button" disabled={busy} onClick={() => startRepair(instance.id, instance.name)}>
              <Wrench size={16} aria-hidden="true" />
              {texts.library.repair}
            </button>
            {confirmingDelete ? (
              <button
                type="button"
                class="library-confirm-delete"
                disabled={busy}
                onClick={() => afterChange(commandApi.deleteInstance(instance.id))}
              >
                <Trash2 size={16} aria-hidden="true" />
                {texts.library.confirmDelete}
              </button>
            ) : (
              <button type="button" class="library-button" onClick={() => setConfirmingDelete(true)}>
                <Trash2 size={16} aria-hidden="true" />
                {texts.library.delete}
              </button>
            )}
          </div>
        </div>
        <div class="panel-14 library-panel">
          <h3 class="qm-panel-title">
            {texts.library.mods} ({mods.length})
          </h3>
          {instance.loader.kind === "vanilla" && <p class="text-xs text-muted">{texts.library.modsVanilla}</p>}
          {mods.length === 0 ? (
            <p class="text-sm text-muted">{texts.library.noMods}</p>
          ) : (
            <ul class="library-mods">
              {mods.map((mod) => (
                <li key={mod.fileName} class="library-mod">
                  <span class={`library-mod-name${mod.enabled ? "" : " off"}`}>{mod.fileName}</span>
                  <button
                    type="button"
                    role="switch"
                    aria-checked={mod.enabled}
                    aria-label={mod.fileName}
                    class={`qm-switch${mod.enabled ? " on" : ""}`}
                    onClick={() =>
                      commandApi
                        .setModEnabled(instance.id, mod.fileName, !mod.enabled)
                        .then(loadMods, (failure) => setError(describeError(failure)))
                    }
                  >
                    <span class="qm-switch-knob" />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>
    </div>
  );
}
