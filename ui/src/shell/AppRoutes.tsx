import type { ComponentType } from "preact";
import { NewsPage } from "../news/NewsPage";
import { AccountPage } from "../pages/account/AccountPage";
import { CatalogPage } from "../pages/catalog/CatalogPage";
import { LibraryPage } from "../pages/library/LibraryPage";
import { StorePage } from "../pages/store/StorePage";
import { GameLogPage } from "../pages/GameLogPage";
import { HomePage } from "../pages/home/HomePage";
import { SettingsPage } from "../pages/SettingsPage";
import { StaffRoute } from "../pages/staff/routes";
import { useLocationPath } from "../router/hash";
import { AppLayout } from "./AppLayout";

export const routeTable: Readonly<Record<string, ComponentType>> = {
  "/": HomePage,
  "/library": LibraryPage,
  "/catalog": CatalogPage,
  "/store": StorePage,
  "/news": NewsPage,
  "/logs": GameLogPage,
  "/account": AccountPage,
  "/settings": SettingsPage,
  "/staff": StaffRoute,
  "/staff/dashboard": StaffRoute,
  "/staff/users": StaffRoute,
  "/staff/news": StaffRoute,
  "/staff/comments": StaffRoute,
  "/staff/modpacks": StaffRoute,
  "/staff/shop": StaffRoute,
  "/staff/console": StaffRoute,
  "/staff/audit": StaffRoute,
};

export function matchRoute(path: string): ComponentType | null {
  return Object.prototype.hasOwnProperty.call(routeTable, path) ? routeTable[path]! : null;
}

/** No catch-all: an unknown location renders nothing, not even the layout. */
export function AppRoutes() {
  const path = useLocationPath();
  const Page = matchRoute(path);
  if (!Page) return null;
  return (
    <AppLayout path={path}>
      <Page />
    </AppLayout>
  );
}
