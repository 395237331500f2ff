import type { ComponentType } from "preact";
import { StaffAuditPage } from "./StaffAuditPage";
import { StaffCommentsPage } from "./StaffCommentsPage";
import { StaffConsolePage } from "./StaffConsolePage";
import { StaffDashboardPage } from "./StaffDashboardPage";
import { adminOnly, StaffArea, StaffIndex } from "./StaffLayout";
import { StaffModpacksPage } from "./StaffModpacksPage";
import { StaffNewsPage } from "./StaffNewsPage";
import { StaffShopPage } from "./StaffShopPage";
import { StaffUsersPage } from "./StaffUsersPage";

export const staffPages: Readonly<Record<string, ComponentType>> = {
  "/staff": StaffIndex,
  "/staff/dashboard": adminOnly(StaffDashboardPage),
  "/staff/users": StaffUsersPage,
  "/staff/news": StaffNewsPage,
  "/staff/comments": StaffCommentsPage,
  "/staff/modpacks": adminOnly(StaffModpacksPage),
  "/staff/shop": adminOnly(StaffShopPage),
  "/staff/console": adminOnly(StaffConsolePage),
  "/staff/audit": adminOnly(StaffAuditPage),
};

/** One component for every staff path, so the frame stays mounted while the tabs change. */
export function StaffRoute() {
  return <StaffArea pages={staffPages} />;
}
