import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { ReauthHost } from "../stores/ReauthDialog";
import { refreshAccount } from "../stores/account";
import { NavRail } from "./NavRail";
import { sectionColor } from "./sections";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { UpdateBanners } from "./UpdateBanners";

export function AppLayout(props: { path: string; children?: ComponentChildren }) {
  useEffect(refreshAccount, []);
  return (
    <div class="qm-app">
      <NavRail path={props.path} />
      <div class="qm-column">
        <TitleBar />
        <UpdateBanners />
        {/* The accent comes from a stylesheet rule: an inline style changing with the route kept memory growing in the web process */}
        <main class="qm-page section-glow" data-section={sectionColor(props.path)}>
          {props.children}
        </main>
        <StatusBar />
      </div>
      <ReauthHost />
    </div>
  );
}
