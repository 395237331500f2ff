import { Minus, Search, Square, X } from "lucide-preact";
import { dragRegionAttribute, windowAction } from "../bridge";
import { texts } from "../i18n/texts";

const drag = { [dragRegionAttribute]: "" };

export function TitleBar() {
  return (
    <header class="qm-titlebar" {...drag}>
      <span class="qm-product" {...drag}>
        {texts.appName}
      </span>
      <label class="qm-search">
        <Search size={16} aria-hidden="true" />
        <span class="sr-only">{texts.searchLabel}</span>
        <input type="search" placeholder={texts.search} />
      </label>
      <div class="qm-titlebar-spacer" {...drag} />
      <div class="qm-window-buttons">
        <button type="button" class="qm-window-button" aria-label={texts.window.minimize} onClick={() => windowAction("minimize")}>
          <Minus size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          class="qm-window-button"
          aria-label={texts.window.maximize}
          onClick={() => windowAction("toggleMaximize")}
        >
          <Square size={13} aria-hidden="true" />
        </button>
        <button type="button" class="qm-window-button close" aria-label={texts.window.close} onClick={() => windowAction("close")}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
    </header>
  );
}
