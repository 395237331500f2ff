// Records the backend's commands return or take, as far as the UI reads or sends them.

export interface CommandError {
  code: string;
  message: string;
}

export type ProxyMode = "system" | "off" | "manual";

export interface Settings {
  nickname: string;
  memoryMb: number;
  concurrency: number;
  lastVersion: string | null;
  proxyMode: ProxyMode;
  proxyUrl: string;
}

export type InstallProgress =
  | { stage: "metadata" }
  | { stage: "files"; total_files: number; done_files: number; total_bytes: number; done_bytes: number }
  | { stage: "natives" }
  | { stage: "java"; done: number; total: number }
  | { stage: "processors"; done: number; total: number }
  | { stage: "done" };

export interface LogLine {
  stream: "stdout" | "stderr";
  line: string;
}

export interface GameExit {
  code: number | null;
  crashReport: string | null;
}

export type GameEvent =
  | { event: "install"; data: InstallProgress }
  | { event: "started"; data?: null }
  | { event: "log"; data: LogLine }
  | { event: "exited"; data: GameExit };

export type LoaderKind = "vanilla" | "fabric" | "quilt" | "neoForge" | "forge";
export type Loader = { kind: "vanilla" } | { kind: Exclude<LoaderKind, "vanilla">; version: string };

export interface ModpackRef {
  slug: string;
  version: string;
}

export interface Instance {
  id: string;
  name: string;
  version: string;
  loader: Loader;
  memoryMb: number | null;
  lastPlayed: number | null;
  playTimeSecs: number;
  modpack?: ModpackRef;
}

export interface ModFile {
  fileName: string;
  enabled: boolean;
  size: number;
}

export interface LoaderVersion {
  version: string;
  stable: boolean;
}

export interface ApiHealth {
  state: "online" | "degraded" | "offline";
  url: string;
  latencyMs: number | null;
  error: string | null;
}

export interface LauncherUpdateStatus {
  status: "upToDate" | "updateAvailable" | "tooOld";
  current: string;
  latest: string;
  min: string;
}

export interface UpdateOffer {
  current: string;
  version: string;
  notes: string | null;
  canInstall: boolean;
  downloadUrl: string;
}

export type SelfUpdateEvent =
  | { event: "progress"; data: { downloaded: number; total: number | null } }
  | { event: "installing"; data?: null };

export interface AppInfo {
  launcherVersion: string;
  coreVersion: string;
  dataDir: string | null;
  os: string;
  arch: string;
}

export interface OfflineIdentity {
  nickname: string;
  offlineUuid: string;
}

export interface GameVersion {
  id: string;
  kind: string;
  releaseTime: string;
}

export type Role = "player" | "moderator" | "admin";

export interface GameProfile {
  game_profile_id: string;
  nickname: string;
}

export interface Me {
  platform_user_id: string;
  email: string;
  created_at: string;
  role: Role;
  email_verified?: boolean;
  totp_enabled?: boolean;
  game_profile: GameProfile | null;
}

export interface SessionInfo {
  id: string;
  device_name: string | null;
  created_at: string;
  last_used_at: string;
}

export interface SignIn {
  success: boolean;
  ip: string | null;
  device_name: string | null;
  created_at: string;
}

export interface NicknameChange {
  old_nickname: string;
  new_nickname: string;
  by_staff: boolean;
  changed_at: string;
}

export interface History {
  sign_ins: SignIn[];
  nicknames: NicknameChange[];
}

export type Currency = "coins" | "gems";

export interface Balance {
  balance: number;
  coins: number;
  gems: number;
  daily: { amount: number; available: boolean; next_at: string | null } | null;
}

export interface LedgerEntry {
  id: number;
  currency: Currency;
  amount: number;
  kind: string;
  order_id: string | null;
  note: string;
  created_at: string;
}

export interface Product {
  id: string;
  slug: string;
  name: string;
  description: string;
  image_url: string | null;
  category: string;
  price: number | null;
  price_gems: number | null;
  cosmetic: boolean;
  duration_days: number | null;
  group_key: string | null;
  stock: number | null;
  per_user_limit: number | null;
  sort: number;
  active: boolean;
  commands?: string[];
  revoke_commands?: string[];
}

export interface Order {
  id: string;
  product_name: string;
  currency: Currency;
  price: number;
  duration_days: number | null;
  status: string;
  created_at: string;
  delivered_at: string | null;
  refunded_at: string | null;
}

export interface Entitlement {
  id: string;
  product_slug: string;
  product_name: string;
  group_key: string | null;
  started_at: string;
  expires_at: string | null;
  ended_at: string | null;
  end_reason: string | null;
}

export interface CoinPack {
  id: string;
  tebex_package_id: string;
  name: string;
  coins: number;
  price_label: string;
  active: boolean;
}

export interface TotpSetup {
  secret: string;
  otpauth_url: string;
  qr_svg: string | null;
}

export interface ServerStatus {
  online: boolean;
  players: number;
  max_players: number;
}

export interface GameServer {
  slug: string;
  name: string;
  description: string | null;
  image_url: string | null;
  tags: string[];
  address: string;
  modpack: { slug: string; version: string | null } | null;
  minecraft_version: string | null;
  loader: { kind: string; version: string | null } | null;
  status: ServerStatus | null;
}

export interface ServerLocalInfo {
  instanceId: string | null;
  installedVersion: string | null;
}

export interface NewsItem {
  id: string;
  title: string;
  body: string;
  image_url: string | null;
  published_at: string;
  pinned: boolean;
  status: "draft" | "scheduled" | "published" | null;
  updated_at: string | null;
  comment_count?: number;
}

export interface Comment {
  id: string;
  author_nickname: string | null;
  author_role: Role;
  body: string;
  created_at: string;
  edited_at: string | null;
  mine: boolean;
}

export interface CommentPage {
  total: number;
  comments: Comment[];
}

export interface ModpackLoader {
  kind: string;
  version: string | null;
}

export interface ModpackVersion {
  version: string;
  minecraft_version: string;
  loader: ModpackLoader;
  changelog: string;
  published_at: string;
}

export interface Modpack {
  slug: string;
  name: string;
  description: string;
  image_url: string | null;
  listed: boolean;
  latest: ModpackVersion | null;
  versions: ModpackVersion[];
}

export interface RconAnswer {
  command: string;
  response: string;
}

export interface UserSummary {
  platform_user_id: string;
  email: string;
  nickname: string | null;
  role: Role;
  created_at: string;
  banned_until: string | null;
  ban_reason: string | null;
  matched_nickname: string | null;
}

export interface BanRecord {
  reason: string;
  created_at: string;
  until: string | null;
  lifted_at: string | null;
  lifted_by_nickname: string | null;
  by_nickname: string | null;
}

export interface UserCard extends UserSummary {
  sessions: SessionInfo[];
  bans: BanRecord[];
  nicknames: NicknameChange[];
  sign_ins: SignIn[];
}

export interface UserBalance {
  balance: number;
  coins: number;
  gems: number;
  ledger: LedgerEntry[];
  orders: Order[];
  entitlements: Entitlement[];
}

export interface Stats {
  users_total: number;
  banned_now: number;
  active_7d: number;
  orders_30d: number;
  coins_spent_30d: number;
  registrations: { day: string; count: number }[];
}

export interface AuditEntry {
  id: number;
  actor_nickname: string | null;
  action: string;
  target: string | null;
  details: unknown;
  ip: string | null;
  created_at: string;
}

export interface CommentFilter {
  q: string | null;
  hidden: boolean | null;
  news_id: string | null;
}

export interface StaffComment {
  id: string;
  news_id: string;
  news_title: string;
  author_id: string;
  author_nickname: string | null;
  body: string;
  created_at: string;
  edited_at: string | null;
  hidden: boolean;
  hidden_at: string | null;
  hidden_reason: string | null;
  hidden_by_nickname: string | null;
}

export interface NewNews {
  title: string;
  body: string;
  image_url?: string;
  published_at?: string;
  draft?: boolean;
  pinned?: boolean;
}

export interface Upload {
  url: string;
  key: string;
  content_type: string;
  size: number;
}

export interface ModpackInput {
  slug?: string;
  name: string;
  description?: string;
  image_url?: string;
  listed: boolean;
}

export interface NewFile {
  path: string;
  sha256: string;
  size: number;
  url: string;
}

/** The loader sent with a new version: `version` is left out for "vanilla". */
export interface NewModpackLoader {
  kind: string;
  version?: string;
}

export interface NewModpackVersion {
  version: string;
  minecraft_version: string;
  loader: NewModpackLoader;
  changelog?: string;
  files: NewFile[];
}

export interface ProductInput {
  name: string;
  commands: string[];
  slug?: string;
  description?: string;
  image_url?: string;
  category?: string;
  price?: number | null;
  price_gems?: number | null;
  duration_days?: number | null;
  stock?: number | null;
  per_user_limit?: number | null;
  cosmetic?: boolean;
  group_key?: string | null;
  sort?: number;
  revoke_commands?: string[];
  active?: boolean;
}

export interface CoinPackInput {
  tebex_package_id: string;
  name: string;
  coins: number;
  price_label: string;
  active: boolean;
}

export interface GrantInput {
  to: "everyone" | "moderators" | "admins" | "users";
  user_ids?: string[];
  amount: number;
  note: string;
  currency?: Currency;
}
