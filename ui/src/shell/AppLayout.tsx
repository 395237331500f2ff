import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { ReauthHost } from "../stores/ReauthDialog";
import { refreshAccount } from "../stores/account";
import { NavRail } from "./NavRail";
import { sectionStyle } from "./sections";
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
        <main class="qm-page section-glow" style={sectionStyle(props.path)}>
          {props.children}
        </main>
        <StatusBar />
      </div>
      <ReauthHost />
    </div>
  );
}
