import type { ComponentType } from "preact";
import { NewsPage } from "../news/NewsPage";
import { GameLogPage } from "../pages/GameLogPage";
import { HomePage } from "../pages/home/HomePage";
import { SettingsPage } from "../pages/SettingsPage";
import { useLocationPath } from "../router/hash";
import { AppLayout } from "./AppLayout";

// Sections whose screens are not built yet keep their place in the layout with an empty page area.
const NotBuiltYet: ComponentType = () => null;

export const routeTable: Readonly<Record<string, ComponentType>> = {
  "/": HomePage,
  "/library": NotBuiltYet,
  "/catalog": NotBuiltYet,
  "/store": NotBuiltYet,
  "/news": NewsPage,
  "/logs": GameLogPage,
  "/account": NotBuiltYet,
  "/settings": SettingsPage,
  "/staff": NotBuiltYet,
  "/staff/dashboard": NotBuiltYet,
  "/staff/users": NotBuiltYet,
  "/staff/news": NotBuiltYet,
  "/staff/comments": NotBuiltYet,
  "/staff/modpacks": NotBuiltYet,
  "/staff/shop": NotBuiltYet,
  "/staff/console": NotBuiltYet,
  "/staff/audit": NotBuiltYet,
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
