import type { ComponentType } from "preact";
import { LayoutGrid, Newspaper, Play, ScrollText, Search, Settings, ShieldCheck, ShoppingBag, User } from "lucide-preact";
import type { LucideProps } from "lucide-preact";
import logoUrl from "../assets/logo.svg";
import { texts } from "../i18n/texts";
import { Link } from "../router/Link";
import { accountStore, isStaff, signedInUser } from "../stores/account";
import { useStore } from "../stores/store";
import { isRouteActive, sectionStyle } from "./sections";

type Icon = ComponentType<LucideProps>;

export const navItems: readonly { route: string; label: () => string; icon: Icon }[] = [
  { route: "/", label: () => texts.nav.home, icon: Play },
  { route: "/library", label: () => texts.nav.library, icon: LayoutGrid },
  { route: "/catalog", label: () => texts.nav.catalog, icon: Search },
  { route: "/store", label: () => texts.nav.store, icon: ShoppingBag },
  { route: "/news", label: () => texts.nav.news, icon: Newspaper },
  { route: "/logs", label: () => texts.nav.logs, icon: ScrollText },
];

export function NavRailItem(props: { route: string; label: string; icon: Icon; path: string }) {
  const active = isRouteActive(props.route, props.path);
  const Icon = props.icon;
  return (
    <Link
      to={props.route}
      class={`qm-rail-item${active ? " active" : ""}`}
      style={sectionStyle(props.route)}
      aria-label={props.label}
      title={props.label}
      aria-current={active ? "page" : undefined}
    >
      <Icon size={22} strokeWidth={2} aria-hidden="true" />
    </Link>
  );
}

export function NavRail(props: { path: string }) {
  const me = signedInUser(useStore(accountStore));
  return (
    <nav class="qm-rail" aria-label={texts.nav.label}>
      <img class="qm-rail-logo" src={logoUrl} alt="" aria-hidden="true" width={44} height={44} />
      {navItems.map((item) => (
        <NavRailItem key={item.route} route={item.route} label={item.label()} icon={item.icon} path={props.path} />
      ))}
      <div class="qm-rail-gap" />
      {isStaff(me) && <NavRailItem route="/staff" label={texts.staff.nav} icon={ShieldCheck} path={props.path} />}
      <NavRailItem route="/account" label={texts.nav.account} icon={User} path={props.path} />
      <NavRailItem route="/settings" label={texts.nav.settings} icon={Settings} path={props.path} />
    </nav>
  );
}
