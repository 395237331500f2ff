import type { Backend } from "../bridge";
import type * as T from "./types";

export const imageSizeLimit = 5_242_880;
const imageTooLarge: T.CommandError = { code: "too_large", message: "image is larger than 5 MiB" };

async function readBytes(file: Blob): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}

/** One method per backend command; arguments go out under the command's own camelCase keys. */
export function makeCommandApi(backend: Backend) {
  const call = <R>(command: string, args: Record<string, unknown> = {}) =>
    backend.invoke(command, args) as Promise<R>;
  const withEvents = <R, E>(command: string, args: Record<string, unknown>, onEvent: (message: E) => void) =>
    call<R>(command, { ...args, onEvent: backend.channel(onEvent) });
  type GameHandler = (message: T.GameEvent) => void;

  return {
    // Game, instances, settings and app information
    play: (versionId: string, onEvent: GameHandler) => withEvents<T.GameExit, T.GameEvent>("play", { versionId }, onEvent),
    playInstance: (instanceId: string, onEvent: GameHandler) =>
      withEvents<T.GameExit, T.GameEvent>("play_instance", { instanceId }, onEvent),
    repairInstance: (instanceId: string, onEvent: GameHandler) =>
      withEvents<null, T.GameEvent>("repair_instance", { instanceId }, onEvent),
    appInfo: () => call<T.AppInfo>("app_info"),
    minecraftVersions: (includeSnapshots = false) => call<T.GameVersion[]>("minecraft_versions", { includeSnapshots }),
    offlineUuid: (nickname: string) => call<T.OfflineIdentity>("offline_uuid", { nickname }),
    launcherUpdate: () => call<T.LauncherUpdateStatus>("launcher_update"),
    selfUpdateCheck: () => call<T.UpdateOffer | null>("self_update_check"),
    selfUpdateInstall: (onEvent: (message: T.SelfUpdateEvent) => void) =>
      withEvents<null, T.SelfUpdateEvent>("self_update_install", {}, onEvent),
    openExternal: (url: string) => call<null>("open_external", { url }),
    getSettings: () => call<T.Settings>("get_settings"),
    saveSettings: (settings: T.Settings) => call<null>("save_settings", { settings }),
    listInstances: () => call<T.Instance[]>("list_instances"),
    createInstance: (name: string, version: string, loader: T.Loader) =>
      call<T.Instance>("create_instance", { name, version, loader }),
    renameInstance: (instanceId: string, name: string) => call<T.Instance>("rename_instance", { instanceId, name }),
    setInstanceMemory: (instanceId: string, memoryMb: number | null) =>
      call<T.Instance>("set_instance_memory", { instanceId, memoryMb }),
    deleteInstance: (instanceId: string) => call<null>("delete_instance", { instanceId }),
    loaderVersions: (loader: Exclude<T.LoaderKind, "vanilla">, gameVersion: string) =>
      call<T.LoaderVersion[]>("loader_versions", { loader, gameVersion }),
    listMods: (instanceId: string) => call<T.ModFile[]>("list_mods", { instanceId }),
    setModEnabled: (instanceId: string, fileName: string, enabled: boolean) =>
      call<null>("set_mod_enabled", { instanceId, fileName, enabled }),

    // Community server health
    serverStatus: () => call<T.ApiHealth>("server_status"),

    // Account and shop
    accountMe: () => call<T.Me | null>("account_me"),
    accountLogin: (login: string, password: string, code?: string | null) =>
      call<T.Me>("account_login", { login, password, code: code ?? null }),
    accountRegister: (email: string, password: string, nickname: string) =>
      call<T.Me>("account_register", { email, password, nickname }),
    accountLogout: () => call<null>("account_logout"),
    accountChangeNickname: (nickname: string) => call<T.Me>("account_change_nickname", { nickname }),
    accountSessions: () => call<T.SessionInfo[]>("account_sessions"),
    accountRevokeSession: (id: string) => call<null>("account_revoke_session", { id }),
    accountRevokeAll: () => call<null>("account_revoke_all"),
    accountHistory: () => call<T.History>("account_history"),
    accountSendEmailCode: () => call<null>("account_send_email_code"),
    accountVerifyEmail: (code: string) => call<T.Me>("account_verify_email", { code }),
    accountForgotPassword: (email: string) => call<null>("account_forgot_password", { email }),
    accountResetPassword: (email: string, code: string, password: string) =>
      call<null>("account_reset_password", { email, code, password }),
    accountChangePassword: (oldPassword: string, newPassword: string) =>
      call<T.Me>("account_change_password", { oldPassword, newPassword }),
    accountReauth: (password: string, code: string | null) => call<null>("account_reauth", { password, code }),
    accountTotpSetup: () => call<T.TotpSetup>("account_totp_setup"),
    accountTotpEnable: (code: string) => call<T.Me>("account_totp_enable", { code }),
    accountTotpDisable: (code: string) => call<T.Me>("account_totp_disable", { code }),
    shopProducts: () => call<T.Product[]>("shop_products"),
    shopBuy: (product: string, currency: T.Currency) => call<T.Order>("shop_buy", { product, currency }),
    shopBalance: () => call<T.Balance>("shop_balance"),
    shopClaimDaily: () => call<T.Balance>("shop_claim_daily"),
    shopEntitlements: () => call<T.Entitlement[]>("shop_entitlements"),
    shopLedger: (before: number | null, limit: number) => call<T.LedgerEntry[]>("shop_ledger", { before, limit }),
    shopOrders: () => call<T.Order[]>("shop_orders"),
    shopCoinPacks: () => call<T.CoinPack[]>("shop_coin_packs"),
    shopTopup: (packId: string) => call<null>("shop_topup", { packId }),

    // Community content, game servers and modpacks
    playServer: (slug: string, onEvent: GameHandler) => withEvents<T.GameExit, T.GameEvent>("play_server", { slug }, onEvent),
    installModpack: (slug: string, version: string, instanceId: string | null, name: string, onEvent: GameHandler) =>
      withEvents<T.Instance, T.GameEvent>("install_modpack", { slug, version, instanceId, name }, onEvent),
    news: (limit: number, offset: number) => call<T.NewsItem[]>("news", { limit, offset }),
    newsComments: (newsId: string, limit: number, offset: number) =>
      call<T.CommentPage>("news_comments", { newsId, limit, offset }),
    postComment: (newsId: string, body: string) => call<T.Comment>("post_comment", { newsId, body }),
    editComment: (id: string, body: string) => call<T.Comment>("edit_comment", { id, body }),
    deleteComment: (id: string) => call<null>("delete_comment", { id }),
    modpacks: () => call<T.Modpack[]>("modpacks"),
    servers: () => call<T.GameServer[]>("servers"),
    serverLocal: (modpack: string) => call<T.ServerLocalInfo>("server_local", { modpack }),
    staffServers: () => call<T.GameServer[]>("staff_servers"),
    staffRcon: (slug: string, command: string) => call<T.RconAnswer>("staff_rcon", { slug, command }),

    // Staff administration
    staffComments: (filter: T.CommentFilter, limit: number, offset: number) =>
      call<T.StaffComment[]>("staff_comments", { filter, limit, offset }),
    staffSetCommentHidden: (id: string, hidden: boolean, reason: string | null) =>
      call<T.StaffComment>("staff_set_comment_hidden", { id, hidden, reason }),
    staffDeleteComment: (id: string) => call<null>("staff_delete_comment", { id }),
    staffNews: (limit: number, offset: number) => call<T.NewsItem[]>("staff_news", { limit, offset }),
    staffCreateNews: (news: T.NewNews) => call<T.NewsItem>("staff_create_news", { news }),
    staffUpdateNews: (id: string, news: T.NewNews) => call<T.NewsItem>("staff_update_news", { id, news }),
    staffDeleteNews: (id: string) => call<null>("staff_delete_news", { id }),
    staffAudit: (before: number | null, limit: number) => call<T.AuditEntry[]>("staff_audit", { before, limit }),
    staffUsers: (q: string, bannedOnly: boolean, limit: number, offset: number) =>
      call<T.UserSummary[]>("staff_users", { q, bannedOnly, limit, offset }),
    staffUser: (id: string) => call<T.UserCard>("staff_user", { id }),
    staffRevokeUserSessions: (id: string) => call<null>("staff_revoke_user_sessions", { id }),
    staffSetNickname: (id: string, nickname: string) => call<T.UserSummary>("staff_set_nickname", { id, nickname }),
    staffBan: (id: string, reason: string, until: string | null) => call<T.UserSummary>("staff_ban", { id, reason, until }),
    staffUnban: (id: string) => call<T.UserSummary>("staff_unban", { id }),
    staffSetRole: (id: string, role: T.Role) => call<T.UserSummary>("staff_set_role", { id, role }),
    staffProducts: () => call<T.Product[]>("staff_products"),
    staffSaveProduct: (slug: string | null, input: T.ProductInput) => call<T.Product>("staff_save_product", { slug, input }),
    staffUserBalance: (id: string) => call<T.UserBalance>("staff_user_balance", { id }),
    staffAdjustBalance: (id: string, amount: number, note: string, currency: T.Currency) =>
      call<unknown>("staff_adjust_balance", { id, amount, note, currency }),
    staffGrant: (input: T.GrantInput) => call<{ accounts: number }>("staff_grant", { input }),
    staffUploadImage: async (file: Blob): Promise<T.Upload> => {
      if (file.size > imageSizeLimit) throw imageTooLarge;
      return (await backend.invoke("staff_upload_image", await readBytes(file))) as T.Upload;
    },
    staffRevokeEntitlement: (id: string, note: string | null) => call<null>("staff_revoke_entitlement", { id, note }),
    staffRefund: (orderId: string, note: string | null) => call<T.Balance>("staff_refund", { orderId, note }),
    staffModpacks: () => call<T.Modpack[]>("staff_modpacks"),
    staffSaveModpack: (slug: string | null, input: T.ModpackInput) => call<T.Modpack>("staff_save_modpack", { slug, input }),
    staffPublishVersion: (slug: string, version: T.NewModpackVersion) =>
      call<T.ModpackVersion>("staff_publish_version", { slug, version }),
    staffCoinPacks: () => call<T.CoinPack[]>("staff_coin_packs"),
    staffSaveCoinPack: (input: T.CoinPackInput) => call<T.CoinPack>("staff_save_coin_pack", { input }),
    staffStats: () => call<T.Stats>("staff_stats"),
  };
}

export type CommandApi = ReturnType<typeof makeCommandApi>;
