import type * as T from "../api/types";
import { asShown, newsStatus } from "./content";
import { previewData } from "./data";
import { newId, nowIso, page, type Answers } from "./records";
import { desktopOnly, fail, refuse } from "./refusals";

export const permanentBanEnd = "9999-12-31T23:59:59Z";
export const registrationCounts = [3, 5, 2, 8, 6, 4, 9, 12, 7, 5, 6, 10, 8, 11];
const everyoneGranted = 42;
const dayMs = 86_400_000;

function newsItem(id: string, news: T.NewNews, previous?: T.NewsItem): T.NewsItem {
  // An edit without a publish time keeps the post's date instead of moving it to now.
  const publishedAt = news.published_at ?? previous?.published_at ?? nowIso();
  const status = newsStatus(news.draft ?? false, publishedAt);
  return {
    id,
    title: news.title,
    body: news.body,
    image_url: news.image_url ?? null,
    published_at: publishedAt,
    pinned: news.pinned ?? false,
    status,
    updated_at: previous ? nowIso() : null,
    comment_count: 0,
  };
}

function updateNews(id: string, news: T.NewNews): T.NewsItem {
  const at = previewData.news.findIndex((item) => item.id === id);
  if (at < 0) fail("notFound");
  const item = newsItem(id, news, previewData.news[at]);
  previewData.news[at] = item;
  return asShown(item);
}

function staffComments(filter: T.CommentFilter, limit: number, offset: number): T.StaffComment[] {
  const q = (filter.q ?? "").trim().toLowerCase();
  const matches = (comment: T.StaffComment) =>
    (filter.hidden === null || filter.hidden === undefined || comment.hidden === filter.hidden) &&
    (!filter.news_id || comment.news_id === filter.news_id) &&
    (q === "" || comment.body.toLowerCase().includes(q) || (comment.author_nickname ?? "").toLowerCase().includes(q));
  return page(previewData.comments.filter(matches).reverse(), limit, offset);
}

function setCommentHidden(id: string, hidden: boolean, reason: string | null): T.StaffComment {
  const comment = previewData.comments.find((candidate) => candidate.id === id);
  if (!comment) fail("notFound");
  comment.hidden = hidden;
  comment.hidden_at = hidden ? nowIso() : null;
  comment.hidden_reason = hidden ? reason : null;
  comment.hidden_by_nickname = hidden ? (previewData.user?.game_profile?.nickname ?? null) : null;
  return comment;
}

function audit(before: number | null, limit: number): T.AuditEntry[] {
  if (previewData.user?.role !== "admin") fail("adminsOnly");
  const older = previewData.audit.filter((entry) => before === null || entry.id < before);
  return page(older, limit, 0);
}

function staffUsers(query: string, bannedOnly: boolean, limit: number, offset: number): T.UserSummary[] {
  const user = previewData.staffUser;
  const q = query.toLowerCase();
  const found =
    (!bannedOnly || user.banned_until !== null) &&
    (user.email.toLowerCase().includes(q) || (user.nickname ?? "").toLowerCase().includes(q));
  // Paged like the real list, so a second page never repeats the first.
  return page(found ? [user] : [], limit, offset);
}

function userCard(): T.UserCard {
  return {
    ...previewData.staffUser,
    sessions: [],
    sign_ins: [],
    nicknames: [{ old_nickname: "Steve_old", new_nickname: "Steve", by_staff: false, changed_at: "2026-12-14T13:00:00Z" }],
    bans: [
      {
        reason: "Griefing spawn",
        created_at: "2026-12-14T14:00:00Z",
        until: "2026-12-14T20:00:00Z",
        lifted_at: null,
        lifted_by_nickname: null,
        by_nickname: "Admin",
      },
    ],
  };
}

function changeStaffUser(change: (user: T.UserSummary) => void): T.UserSummary {
  change(previewData.staffUser);
  return previewData.staffUser;
}

/** Replaces the record that `same` picks, keeping its id and place, or appends a new one. */
function upsert<R extends { id: string }>(list: R[], same: (record: R) => boolean, record: Omit<R, "id">): R {
  const at = list.findIndex(same);
  const saved = { ...record, id: at < 0 ? newId() : list[at]!.id } as R;
  if (at < 0) list.push(saved);
  else list[at] = saved;
  return saved;
}

function saveProduct(slug: string | null, input: T.ProductInput): T.Product {
  const key = slug ?? input.slug ?? "product";
  return upsert(previewData.products, (product) => product.slug === key, {
    slug: key,
    name: input.name,
    description: input.description ?? "",
    image_url: input.image_url ?? null,
    category: input.category ?? "other",
    price: input.price ?? null,
    price_gems: input.price_gems ?? null,
    cosmetic: input.cosmetic ?? false,
    duration_days: input.duration_days ?? null,
    group_key: input.group_key ?? null,
    stock: input.stock ?? null,
    per_user_limit: input.per_user_limit ?? null,
    sort: input.sort ?? 0,
    active: input.active ?? true,
    ...nonEmpty("commands", input.commands),
    ...nonEmpty("revoke_commands", input.revoke_commands ?? []),
  });
}

/** The backend leaves a product's empty command lists out of its reply. */
function nonEmpty<K extends string>(key: K, list: readonly string[]): Partial<Record<K, string[]>> {
  return list.length ? ({ [key]: [...list] } as Record<K, string[]>) : {};
}

function saveCoinPack(input: T.CoinPackInput): T.CoinPack {
  return upsert(previewData.coinPacks, (pack) => pack.tebex_package_id === input.tebex_package_id, {
    tebex_package_id: input.tebex_package_id,
    name: input.name,
    coins: input.coins,
    price_label: input.price_label ?? "",
    active: input.active ?? true,
  });
}

const signatures: readonly [type: string, matches: (bytes: Uint8Array) => boolean][] = [
  ["image/png", (b) => [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((byte, i) => b[i] === byte)],
  ["image/jpeg", (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff],
  ["image/webp", (b) => ascii(b, 0, 4) === "RIFF" && ascii(b, 8, 12) === "WEBP"],
  ["image/gif", (b) => ["GIF87a", "GIF89a"].includes(ascii(b, 0, 6))],
];

function ascii(bytes: Uint8Array, from: number, to: number): string {
  return String.fromCharCode(...bytes.subarray(from, to));
}

/** The method sends only the bytes, so the kind comes from their signature, as on the desktop. */
function uploadImage(bytes: unknown): T.Upload {
  if (!(bytes instanceof Uint8Array)) fail("notBytes");
  const type = signatures.find(([, matches]) => matches(bytes))?.[0];
  if (!type) fail("notImage");
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }));
  return { url, key: "preview", content_type: type, size: bytes.byteLength };
}

function stats(): T.Stats {
  const today = Date.parse(nowIso().slice(0, 10));
  const last = registrationCounts.length - 1;
  return {
    users_total: 128,
    banned_now: 2,
    active_7d: 41,
    orders_30d: 17,
    coins_spent_30d: 5400,
    registrations: registrationCounts.map((count, i) => ({ day: new Date(today - (last - i) * dayMs).toISOString().slice(0, 10), count })),
  };
}

type Paging = { limit: number; offset: number };
type ById = { id: string };

export const staffAnswers = {
  staff_comments: ({ filter, limit, offset }: Paging & { filter: T.CommentFilter }) => staffComments(filter, limit, offset),
  staff_set_comment_hidden: ({ id, hidden, reason }: ById & { hidden: boolean; reason: string | null }) =>
    setCommentHidden(id, hidden, reason),

  staff_news: ({ limit, offset }: Paging) => page(previewData.news, limit, offset).map(asShown),
  staff_create_news: ({ news }: { news: T.NewNews }) => {
    const item = newsItem(newId(), news);
    previewData.news.unshift(item);
    return item;
  },
  staff_update_news: ({ id, news }: ById & { news: T.NewNews }) => updateNews(id, news),
  staff_delete_news: ({ id }: ById) => {
    previewData.news = previewData.news.filter((item) => item.id !== id);
    return null;
  },

  staff_audit: ({ before, limit }: { before: number | null; limit: number }) => audit(before, limit),
  staff_stats: stats,

  staff_users: ({ q, bannedOnly, limit, offset }: Paging & { q: string; bannedOnly: boolean }) =>
    staffUsers(q, bannedOnly, limit, offset),
  staff_user: userCard,
  staff_set_nickname: ({ nickname }: ById & { nickname: string }) => changeStaffUser((user) => (user.nickname = nickname)),
  staff_set_role: ({ role }: ById & { role: T.Role }) => changeStaffUser((user) => (user.role = role)),
  staff_ban: ({ reason, until }: ById & { reason: string; until: string | null }) =>
    changeStaffUser((user) => {
      user.banned_until = until ?? permanentBanEnd;
      user.ban_reason = reason;
    }),
  staff_unban: () =>
    changeStaffUser((user) => {
      user.banned_until = null;
      user.ban_reason = null;
    }),
  staff_revoke_user_sessions: () => null,
  staff_user_balance: (): T.UserBalance => ({
    balance: 120,
    coins: 120,
    gems: 15,
    ledger: [],
    orders: [],
    entitlements: previewData.entitlements,
  }),

  staff_products: () => previewData.products,
  staff_save_product: ({ slug, input }: { slug: string | null; input: T.ProductInput }) => saveProduct(slug, input),
  staff_coin_packs: () => previewData.coinPacks,
  staff_save_coin_pack: ({ input }: { input: T.CoinPackInput }) => saveCoinPack(input),
  staff_grant: ({ input }: { input: T.GrantInput }) => ({
    accounts: input.to === "users" ? (input.user_ids?.length ?? 0) : everyoneGranted,
  }),
  staff_upload_image: uploadImage,

  staff_adjust_balance: () => refuse(desktopOnly.other),
  staff_refund: () => refuse(desktopOnly.other),
  staff_revoke_entitlement: () => refuse(desktopOnly.other),
  staff_save_modpack: () => refuse(desktopOnly.other),
  staff_publish_version: () => refuse(desktopOnly.other),
} satisfies Answers;
