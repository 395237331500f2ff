import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../api";
import { describeError } from "../api/errors";
import type { AppInfo, OfflineIdentity, ProxyMode, Settings } from "../api/types";
import { languageNames, languages, setLanguage, texts, uiLanguage, isLanguage } from "../i18n/texts";
import { gameStore, isGameBusy } from "../stores/game";
import { serverStatusStore } from "../stores/serverStatus";
import { useStore } from "../stores/store";
import { Notice } from "../theme/Notice";
import { settingsFieldStyle } from "../theme/styles";

export function memoryCaption(memoryMb: number, unit: string = texts.settings.gigabytes): string {
  return `${(Math.round((memoryMb / 1024) * 10) / 10).toFixed(1)} ${unit}`;
}

/** What the launcher uses without a settings file; the form starts from these when the file does not read. */
export const defaultSettings: Settings = {
  nickname: "",
  memoryMb: 4096,
  concurrency: 8,
  lastVersion: null,
  proxyMode: "system",
  proxyUrl: "",
};

export function trimmedSettings(settings: Settings): Settings {
  return { ...settings, nickname: settings.nickname.trim() };
}

export function SettingsPage() {
  const health = useStore(serverStatusStore);
  const gameBusy = isGameBusy(useStore(gameStore));
  const [settings, setSettings] = useState<Settings | null>(null);
  const [identity, setIdentity] = useState<OfflineIdentity | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const [info, setInfo] = useState<AppInfo | null>(null);

  const lookUpIdentity = (nickname: string, onFailure: (error: unknown) => void) =>
    commandApi.offlineUuid(nickname).then(setIdentity, onFailure);

  useEffect(() => {
    commandApi.appInfo().then(setInfo, () => setInfo(null));
    commandApi.getSettings().then(
      (loaded) => {
        setSettings(loaded);
        if (loaded.nickname !== "") lookUpIdentity(loaded.nickname, () => setIdentity(null));
      },
      (failure: unknown) => {
        setSettings(defaultSettings);
        setLoadError(describeError(failure));
      },
    );
  }, []);

  const change = (patch: Partial<Settings>) => {
    setSettings((current) => (current ? { ...current, ...patch } : current));
    setSaved(false);
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    if (!settings) return;
    const copy = trimmedSettings(settings);
    setError(null);
    setIdentity(null);
    try {
      await commandApi.saveSettings(copy);
      setLoadError(null);
      setSaved(true);
      if (copy.nickname !== "") await lookUpIdentity(copy.nickname, (failure) => setError(describeError(failure)));
    } catch (failure) {
      setError(describeError(failure));
    }
  };

  return (
    <div class="settings">
      <h1 class="page-heading">{texts.settings.title}</h1>
      {loadError && (
        <Notice title={texts.settings.unreadable} text={loadError}>
          <p>{texts.settings.unreadableHint}</p>
        </Notice>
      )}
      {settings && (
        <form class="panel panel-14 settings-form" onSubmit={submit}>
          <div class="settings-field">
            <label for="nickname" class="settings-caption">
              {texts.settings.nickname}
            </label>
            <input
              id="nickname"
              class={settingsFieldStyle}
              maxLength={16}
              autoComplete="off"
              value={settings.nickname}
              onInput={(e) => change({ nickname: e.currentTarget.value })}
            />
            <p class="settings-hint">{texts.settings.nicknameHint}</p>
            {identity && (
              <p class="text-xs">
                {texts.settings.offlineUuid}: <code class="text-ok">{identity.offlineUuid}</code>
              </p>
            )}
          </div>
          <div class="settings-field">
            <label for="memory" class="settings-caption">
              {texts.settings.memory}: {memoryCaption(settings.memoryMb)}
            </label>
            <input
              id="memory"
              type="range"
              class="settings-slider"
              min={1024}
              max={16384}
              step={512}
              value={settings.memoryMb}
              onInput={(e) => change({ memoryMb: Number(e.currentTarget.value) })}
            />
            <p class="settings-hint">{texts.settings.memoryHint}</p>
          </div>
          <div class="settings-row">
            <label for="concurrency" class="settings-caption">
              {texts.settings.concurrency}
            </label>
            <input
              id="concurrency"
              type="number"
              class={`${settingsFieldStyle} w-80`}
              min={1}
              max={32}
              step={1}
              required
              value={settings.concurrency}
              onInput={(e) => change({ concurrency: Number(e.currentTarget.value) })}
            />
          </div>
          <div class="settings-field">
            <div class="settings-row">
              <label for="proxy" class="settings-caption">
                {texts.settings.proxy}
              </label>
              <select
                id="proxy"
                class={`${settingsFieldStyle} w-192`}
                value={settings.proxyMode}
                onChange={(e) => change({ proxyMode: e.currentTarget.value as ProxyMode })}
              >
                <option value="system">{texts.settings.proxySystem}</option>
                <option value="off">{texts.settings.proxyOff}</option>
                <option value="manual">{texts.settings.proxyManual}</option>
              </select>
            </div>
            {settings.proxyMode === "manual" && (
              <input
                id="proxyUrl"
                class={settingsFieldStyle}
                aria-label={texts.settings.proxyUrl}
                autoComplete="off"
                spellcheck={false}
                placeholder="socks5://127.0.0.1:1080"
                value={settings.proxyUrl}
                onInput={(e) => change({ proxyUrl: e.currentTarget.value })}
              />
            )}
            <p class="settings-hint">{texts.settings.proxyHint}</p>
          </div>
          <div class="settings-row">
            <button type="submit" class="settings-save">
              {texts.settings.save}
            </button>
            {saved && <span class="text-xs text-ok">{texts.settings.saved}</span>}
          </div>
        </form>
      )}
      {error && <Notice text={error} />}
      <div class="panel panel-14 settings-row">
        <label for="language" class="settings-caption">
          {texts.settings.language}
        </label>
        <select
          id="language"
          class={`${settingsFieldStyle} w-160`}
          value={uiLanguage}
          disabled={gameBusy}
          aria-describedby={gameBusy ? "language-locked" : undefined}
          onChange={(e) => {
            const code = e.currentTarget.value;
            // The switch reloads the page, which would lose the running game's session and log.
            if (isLanguage(code) && !isGameBusy(gameStore.get())) setLanguage(code);
          }}
        >
          {languages.map((code) => (
            <option key={code} value={code}>
              {languageNames[code]}
            </option>
          ))}
        </select>
        {gameBusy && (
          <span id="language-locked" class="settings-hint">
            {texts.settings.languageLocked}
          </span>
        )}
      </div>
      <div class="panel panel-14 text-sm">
        <h2 class="settings-about-title">{texts.settings.about}</h2>
        {info && (
          <dl class="about-list">
            <dt>{texts.settings.launcher}</dt>
            <dd>{info.launcherVersion}</dd>
            <dt>qm-core</dt>
            <dd>{info.coreVersion}</dd>
            <dt>OS</dt>
            <dd>
              {info.os} / {info.arch}
            </dd>
            <dt>{texts.settings.dataDir}</dt>
            <dd class="break-any">{info.dataDir ?? "—"}</dd>
            <dt>{texts.server.address}</dt>
            <dd class="break-any">{health?.url || "—"}</dd>
          </dl>
        )}
      </div>
    </div>
  );
}
