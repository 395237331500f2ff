import type { ComponentType } from "preact";
import { StaffAuditPage } from "./audit/StaffAuditPage";
import { StaffCommentsPage } from "./comments/StaffCommentsPage";
import { StaffConsolePage } from "./console/StaffConsolePage";
import { StaffDashboardPage } from "./dashboard/StaffDashboardPage";
import { adminOnly, StaffArea, StaffIndex } from "./StaffLayout";
import { StaffModpacksPage } from "./modpacks/StaffModpacksPage";
import { StaffNewsPage } from "./news/StaffNewsPage";
import { StaffShopPage } from "./shop/StaffShopPage";
import { StaffUsersPage } from "./users/StaffUsersPage";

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
