import { useEffect, useState } from "preact/hooks";
import { CircleExclamationPoint, Download, RefreshCw } from "lucide-preact";
import { commandApi } from "../api";
import { describeError } from "../api/errors";
import type { SelfUpdateEvent, UpdateOffer } from "../api/types";
import { formatText, texts } from "../i18n/texts";
import { smallButtonStyle } from "../theme/styles";
import { chooseBanner, selfUpdatePercent, type BannerState, type InstallState } from "./updateState";

export function UpdateBanners() {
  const [state, setState] = useState<BannerState>({ status: null, offer: null, putOff: false, install: { phase: "idle" } });

  useEffect(() => {
    commandApi.launcherUpdate().then(
      (status) => setState((s) => ({ ...s, status })),
      () => setState((s) => ({ ...s, status: null })),
    );
    commandApi.selfUpdateCheck().then(
      (offer) => setState((s) => ({ ...s, offer })),
      () => setState((s) => ({ ...s, offer: null })),
    );
  }, []);

  const setInstall = (install: InstallState) => setState((s) => ({ ...s, install }));
  const choice = chooseBanner(state);
  if (choice === "selfUpdate" && state.offer) {
    return (
      <SelfUpdateBanner
        offer={state.offer}
        install={state.install}
        setInstall={setInstall}
        putOff={() => setState((s) => ({ ...s, putOff: true }))}
      />
    );
  }
  if (choice !== "version" || !state.status) return null;
  const status = state.status;
  const tooOld = status.status === "tooOld";
  const values = { current: status.current, latest: status.latest, min: status.min };
  return (
    <div class={`qm-version-bar${tooOld ? " too-old" : ""}`} role={tooOld ? "alert" : "status"}>
      <CircleExclamationPoint size={18} aria-hidden="true" />
      <span>{formatText(tooOld ? texts.update.tooOld : texts.update.available, values)}</span>
    </div>
  );
}

export function startSelfUpdate(setInstall: (state: InstallState) => void): void {
  setInstall({ phase: "downloading", percent: "" });
  const follow = (message: SelfUpdateEvent) => {
    if (message.event === "installing") setInstall({ phase: "installing" });
    else setInstall({ phase: "downloading", percent: selfUpdatePercent(message.data.downloaded, message.data.total) });
  };
  commandApi.selfUpdateInstall(follow).catch((error: unknown) => setInstall({ phase: "failed", message: describeError(error) }));
}

function installMessage(offer: UpdateOffer, install: InstallState): string {
  switch (install.phase) {
    case "downloading":
      return formatText(texts.update.downloading, { percent: install.percent });
    case "installing":
      return texts.update.installing;
    case "failed":
      return install.message;
    case "idle": {
      const values = { version: offer.version, current: offer.current };
      return formatText(offer.canInstall ? texts.update.ready : texts.update.portable, values);
    }
  }
}

export function SelfUpdateBanner(props: {
  offer: UpdateOffer;
  install: InstallState;
  setInstall: (state: InstallState) => void;
  putOff: () => void;
}) {
  const { offer, install } = props;
  const busy = install.phase === "downloading" || install.phase === "installing";
  const failed = install.phase === "failed";
  return (
    <div class="qm-self-update" role={failed ? "alert" : "status"}>
      {busy ? (
        <RefreshCw size={18} class="spin text-accent" aria-hidden="true" />
      ) : (
        <Download size={18} class={failed ? "text-danger" : "text-accent"} aria-hidden="true" />
      )}
      <div class="qm-self-update-text">
        <span>{installMessage(offer, install)}</span>
        {install.phase === "idle" && offer.notes && (
          <details class="qm-whats-new">
            <summary>{texts.update.whatsNew}</summary>
            <p>{offer.notes}</p>
          </details>
        )}
      </div>
      {!busy && (
        <>
          {offer.canInstall ? (
            <button type="button" class={`${smallButtonStyle} small-accent`} onClick={() => startSelfUpdate(props.setInstall)}>
              {texts.update.install}
            </button>
          ) : (
            <button
              type="button"
              class={`${smallButtonStyle} small-accent`}
              onClick={() => commandApi.openExternal(offer.downloadUrl).catch(() => undefined)}
            >
              {texts.update.download}
            </button>
          )}
          <button type="button" class={`${smallButtonStyle} small-outline`} onClick={props.putOff}>
            {texts.update.later}
          </button>
        </>
      )}
    </div>
  );
}
