import type { ComponentChildren, ComponentType } from "preact";
import { useEffect } from "preact/hooks";
import type { Me } from "../../api/types";
import { texts } from "../../i18n/texts";
import { replacePath, useLocationPath } from "../../router/hash";
import { Link } from "../../router/Link";
import { accountStore, isStaff, refreshAccount, signedInUser } from "../../stores/account";
import { useStore } from "../../stores/store";
import { badgeStyle, primaryButtonStyle } from "../../theme/styles";
import { isAdmin, StaffContext, useStaffMe } from "./context";
import "./staff.css";

interface StaffTab {
  to: string;
  label: string;
  adminOnly: boolean;
}

export function staffTabs(me: Me): StaffTab[] {
  const all: StaffTab[] = [
    { to: "dashboard", label: texts.staff.tabs.dashboard, adminOnly: true },
    { to: "users", label: texts.staff.tabs.users, adminOnly: false },
    { to: "news", label: texts.staff.tabs.news, adminOnly: false },
    { to: "comments", label: texts.staff.tabs.comments, adminOnly: false },
    { to: "modpacks", label: texts.staff.tabs.modpacks, adminOnly: true },
    { to: "shop", label: texts.staff.tabs.shop, adminOnly: true },
    { to: "console", label: texts.staff.tabs.console, adminOnly: true },
    { to: "audit", label: texts.staff.tabs.audit, adminOnly: true },
  ];
  return all.filter((tab) => isAdmin(me) || !tab.adminOnly);
}

export function StaffGateMessage(props: { text: string; children?: ComponentChildren }) {
  return (
    <section class="staff-gate">
      <h1 class="page-heading">{texts.staff.title}</h1>
      <p class="staff-gate-text">{props.text}</p>
      {props.children}
    </section>
  );
}

/** What stands in place of the area, or null once the account passes the gate. */
function gate(state: ReturnType<typeof accountStore.get>) {
  switch (state.status) {
    case "loading":
      return <p class="text-sm text-muted">{texts.account.loading}</p>;
    case "offline":
      return <StaffGateMessage text={texts.account.offline} />;
    case "signedOut":
      return <StaffGateMessage text={texts.staff.signIn} />;
  }
  if (!isStaff(state.me)) return <StaffGateMessage text={texts.staff.denied} />;
  if (state.me.totp_enabled !== true) {
    return (
      <StaffGateMessage text={texts.staff.needTotp}>
        <Link to="/account" class={`${primaryButtonStyle} staff-gate-link`}>
          {texts.staff.setUpTotp}
        </Link>
      </StaffGateMessage>
    );
  }
  return null;
}

// The gate and the tabs only shape what is drawn: the server checks the role of every staff command.
export function StaffLayout(props: { path: string; children?: ComponentChildren }) {
  useEffect(refreshAccount, []);
  const account = useStore(accountStore);
  const refused = gate(account);
  if (refused) return refused;
  const me = signedInUser(account)!;
  return (
    <div class="staff-area">
      <header class="staff-header">
        <h1 class="page-heading">{texts.staff.title}</h1>
        <span class={badgeStyle("violet")}>{texts.staff.role[me.role]}</span>
      </header>
      <nav class="staff-tabs" aria-label={texts.staff.title}>
        {staffTabs(me).map((tab) => {
          const route = `/staff/${tab.to}`;
          const active = props.path === route || props.path.startsWith(`${route}/`);
          return (
            <Link key={tab.to} to={route} class={`staff-tab${active ? " active" : ""}`} aria-current={active ? "page" : undefined}>
              {tab.label}
            </Link>
          );
        })}
      </nav>
      <StaffContext.Provider value={me}>{props.children}</StaffContext.Provider>
    </div>
  );
}

function Redirect(props: { to: string }) {
  useEffect(() => replacePath(props.to), [props.to]);
  return null;
}

export function StaffIndex() {
  const me = signedInUser(useStore(accountStore));
  return <Redirect to={isAdmin(me) ? "/staff/dashboard" : "/staff/users"} />;
}

export function AdminOnly(props: { children?: ComponentChildren }) {
  const me = useStaffMe();
  return isAdmin(me) ? <>{props.children}</> : <Redirect to="/staff/users" />;
}

export function adminOnly(Page: ComponentType): ComponentType {
  return () => (
    <AdminOnly>
      <Page />
    </AdminOnly>
  );
}

/** The outlet's pages by their path below "/staff". */
export function StaffArea(props: { pages: Readonly<Record<string, ComponentType>> }) {
  const path = useLocationPath();
  const Page = props.pages[path];
  return <StaffLayout path={path}>{Page && <Page />}</StaffLayout>;
}
