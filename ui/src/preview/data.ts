import type * as T from "../api/types";

/** The staff area's sample account; the summary carries its game profile id as the API stores it. */
export type SampleUser = T.UserSummary & { game_profile_id: string };

export type PreviewInstance = T.Instance & { createdAt: number };

export interface PreviewData {
  user: T.Me | null;
  settings: T.Settings;
  instances: PreviewInstance[];
  staffUser: SampleUser;
  coinPacks: T.CoinPack[];
  products: T.Product[];
  balance: T.Balance;
  entitlements: T.Entitlement[];
  servers: T.GameServer[];
  modpacks: T.Modpack[];
  news: T.NewsItem[];
  /** In the order written, oldest first. */
  comments: T.StaffComment[];
  /** Newest first. */
  audit: T.AuditEntry[];
}

export const sampleNewsId = "00000000-0000-4000-8000-0000000000a1";
export const sampleUserId = "00000000-0000-4000-8000-0000000000b1";

const product = (fields: Partial<T.Product> & Pick<T.Product, "id" | "slug" | "name" | "category">): T.Product => ({
  description: "",
  image_url: null,
  price: null,
  price_gems: null,
  cosmetic: false,
  duration_days: null,
  group_key: null,
  stock: null,
  per_user_limit: null,
  sort: 0,
  active: true,
  ...fields,
});

function sampleProducts(): T.Product[] {
  return [
    product({
      id: "00000000-0000-4000-8000-0000000000c1",
      slug: "vip-30",
      name: "VIP, 30 days",
      description: "A coloured name, two extra land claims and the /hat command for a month.",
      category: "ranks",
      price: 300,
      duration_days: 30,
      group_key: "rank",
      commands: ["lp user {nickname} parent addtemp vip 30d"],
      revoke_commands: ["lp user {nickname} parent remove vip"],
    }),
    product({
      id: "00000000-0000-4000-8000-0000000000c2",
      slug: "lantern-hat",
      name: "Lantern hat",
      description: "A glowing lantern worn as a hat.",
      category: "cosmetics",
      price_gems: 40,
      cosmetic: true,
      commands: ["cosmetics give {nickname} lantern_hat"],
    }),
    product({
      id: "00000000-0000-4000-8000-0000000000c3",
      slug: "trail-sparks",
      name: "Spark trail",
      description: "Sparks follow your steps.",
      category: "cosmetics",
      price: 500,
      price_gems: 25,
      cosmetic: true,
      commands: ["cosmetics give {nickname} trail_sparks"],
    }),
    product({
      id: "00000000-0000-4000-8000-0000000000c4",
      slug: "starter-kit",
      name: "Starter kit",
      description: "Stone tools, bread and a bed for your first night.",
      category: "kits",
      price: 80,
      per_user_limit: 1,
      stock: 12,
      commands: ["kit give {nickname} starter"],
    }),
  ];
}

const sampleServer = (): T.GameServer & { featured: boolean; port: number } => ({
  slug: "quillmarsh",
  name: "Quillmarsh",
  description: "Our survival server: land claims, ranks and a shop in the launcher.",
  image_url: null,
  tags: ["Survival", "Paper"],
  featured: true,
  address: "play.example.org",
  port: 25565,
  modpack: { slug: "quillmarsh", version: "1.0.0" },
  minecraft_version: "26.3",
  loader: { kind: "fabric", version: "0.20.1" },
  status: { online: true, players: 7, max_players: 50, version: "26.3", updated_at: "2026-12-15T10:00:00Z" } as T.ServerStatus,
});

const sampleModpack = (): T.Modpack => ({
  slug: "survival",
  name: "Quillmarsh Survival",
  description: "The mods of our survival server.\nPerformance mods and a minimap included.",
  image_url: null,
  listed: true,
  latest: {
    version: "1.0.0",
    minecraft_version: "1.21.1",
    loader: { kind: "fabric", version: "0.16.9" },
    changelog: "First release",
    published_at: "2026-12-15T00:00:00Z",
  },
  // Only the latest version is published; an empty list keeps the record's shape.
  versions: [],
});

const sampleNews = (): T.NewsItem => ({
  id: sampleNewsId,
  title: "Welcome to Quillmarsh",
  body: "The launcher is here, and **the survival server is open**.\n\n- Sign in with your community account\n- Pick a modpack from the catalog\n",
  image_url: null,
  published_at: "2026-12-15T00:00:00Z",
  pinned: true,
  status: "published",
  updated_at: null,
  comment_count: 1,
});

const sampleComment = (): T.StaffComment => ({
  id: "00000000-0000-4000-8000-0000000000d1",
  news_id: sampleNewsId,
  news_title: "Welcome to Quillmarsh",
  author_id: "00000000-0000-4000-8000-0000000000d2",
  author_nickname: "Alex",
  body: "See you there!",
  created_at: "2026-12-15T01:00:00Z",
  edited_at: null,
  hidden: false,
  hidden_at: null,
  hidden_reason: null,
  hidden_by_nickname: null,
});

function sampleData(): PreviewData {
  return {
    user: null,
    settings: { nickname: "", memoryMb: 4096, concurrency: 8, lastVersion: null, proxyMode: "system", proxyUrl: "" },
    instances: [],
    staffUser: {
      platform_user_id: sampleUserId,
      email: "steve@example.org",
      game_profile_id: "00000000-0000-4000-8000-0000000000b2",
      nickname: "Steve",
      role: "player",
      created_at: "2026-12-14T12:00:00Z",
      banned_until: null,
      ban_reason: null,
      matched_nickname: null,
    },
    coinPacks: [
      { id: "p1", tebex_package_id: "6000001", name: "500 coins", coins: 500, price_label: "€4.99", active: true },
      { id: "p2", tebex_package_id: "6000002", name: "1200 coins", coins: 1200, price_label: "€9.99", active: true },
    ],
    products: sampleProducts(),
    balance: { balance: 120, coins: 120, gems: 15, daily: { amount: 50, available: true, next_at: null } },
    entitlements: [
      {
        id: "00000000-0000-4000-8000-0000000000e1",
        product_slug: "vip-30",
        product_name: "VIP, 30 days",
        group_key: "rank",
        started_at: "2026-12-01T12:00:00Z",
        expires_at: "2026-12-31T12:00:00Z",
        ended_at: null,
        end_reason: null,
      },
    ],
    servers: [sampleServer()],
    modpacks: [sampleModpack()],
    news: [sampleNews()],
    comments: [sampleComment()],
    audit: [
      {
        id: 2,
        actor_nickname: "Admin",
        action: "news.create",
        target: sampleNewsId,
        details: { title: "Welcome to Quillmarsh" },
        ip: "127.0.0.1",
        created_at: "2026-12-15T00:00:00Z",
      },
      {
        id: 1,
        actor_nickname: null,
        action: "role.set",
        target: "admin@example.org",
        details: { role: "admin" },
        ip: null,
        created_at: "2026-12-14T12:30:00Z",
      },
    ],
  };
}

/** The preview's records for the page's life; only the preview answers change them. */
export const previewData: PreviewData = sampleData();

/** Back to the sample records, signed out, as a page reload would. */
export function resetPreviewData(): void {
  Object.assign(previewData, sampleData());
}
