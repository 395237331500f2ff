// Staff answers layered over fake-bridge.js: the signed-in admin's area with scripted records.
(() => {
  const bridge = window.__QUILLMARSH__;
  const calls = bridge.calls;
  const user = {
    platform_user_id: "11111111-1111-4111-8111-111111111111", email: "alex@example.org", nickname: "Alex", role: "player",
    created_at: "2026-02-01T00:00:00Z", banned_until: null, ban_reason: null, matched_nickname: "Griefer99",
  };
  let banned = false;
  let reauthed = false;
  const card = () => ({
    ...user,
    ...(banned ? { banned_until: "9999-12-31T23:59:59Z", ban_reason: "griefing" } : {}),
    sessions: [{ id: "s1", device_name: "Alex-PC", created_at: "2026-02-01T00:00:00Z", last_used_at: "2026-03-01T00:00:00Z" }],
    bans: [{ reason: "spam", created_at: "2026-01-05T00:00:00Z", until: "2026-01-06T00:00:00Z", lifted_at: null, lifted_by_nickname: null, by_nickname: "Mod" }],
    nicknames: [{ old_nickname: "Griefer99", new_nickname: "Alex", by_staff: true, changed_at: "2026-02-10T00:00:00Z" }],
    sign_ins: [{ success: true, ip: "10.0.0.7", device_name: "Alex-PC", created_at: "2026-03-01T00:00:00Z" }],
  });
  const comments = [
    { id: "c1", news_id: "n1", news_title: "Welcome to Quillmarsh", author_id: "u2", author_nickname: "Alex", body: "See you there!", created_at: "2026-12-15T01:00:00Z", edited_at: null, hidden: false, hidden_at: null, hidden_reason: null, hidden_by_nickname: null },
    { id: "c2", news_id: "n1", news_title: "Welcome to Quillmarsh", author_id: "u3", author_nickname: null, body: "buy gold at example.org", created_at: "2026-12-15T02:00:00Z", edited_at: null, hidden: true, hidden_at: "2026-12-15T03:00:00Z", hidden_reason: "spam", hidden_by_nickname: "Mod" },
  ];
  const posts = [{ id: "n1", title: "Welcome to Quillmarsh", body: "The server is **open**.", image_url: null, published_at: "2026-12-15T00:00:00Z", pinned: true, status: "published", updated_at: null }];
  const products = [
    { id: "p1", slug: "vip", name: "VIP rank", description: "", image_url: null, category: "ranks", price: 500, price_gems: null, cosmetic: false, duration_days: 30, group_key: "rank", stock: null, per_user_limit: null, sort: 0, active: true, commands: ["lp user {nickname} parent add vip"], revoke_commands: ["lp user {nickname} parent remove vip"] },
  ];
  const packs = [{ id: "k1", tebex_package_id: "6001", name: "Handful", coins: 250, price_label: "€4.99", active: true }];
  const guarded = (answer) => () => {
    if (!reauthed) return Promise.reject({ code: "reauth_required", message: "confirm your password" });
    return answer();
  };
  const staff = {
    staff_stats: () => ({
      users_total: 1250, banned_now: 3, active_7d: 420, orders_30d: 88, coins_spent_30d: 56000,
      registrations: Array.from({ length: 14 }, (_, i) => ({ day: `2026-03-${String(i + 1).padStart(2, "0")}`, count: [3, 5, 0, 8, 12, 4, 6, 9, 2, 0, 7, 11, 5, 10][i] })),
    }),
    staff_users: () => [user, { ...user, platform_user_id: "22222222-2222-4222-8222-222222222222", nickname: "Mod", email: "mod@example.org", role: "moderator", matched_nickname: null }],
    staff_user: () => card(),
    staff_ban: guarded(() => {
      banned = true;
      return { ...user, banned_until: "9999-12-31T23:59:59Z", ban_reason: "griefing" };
    }),
    account_reauth: () => {
      reauthed = true;
      return null;
    },
    staff_user_balance: () => ({ balance: 900, coins: 900, gems: 25, ledger: [], orders: [], entitlements: [] }),
    staff_comments: (args) => comments.filter((c) => args.filter.hidden === null || c.hidden === args.filter.hidden),
    staff_set_comment_hidden: (args) => Object.assign(comments.find((c) => c.id === args.id), { hidden: args.hidden, hidden_reason: args.reason, hidden_by_nickname: "Steve", hidden_at: new Date().toISOString() }),
    staff_news: () => posts,
    staff_upload_image: () => ({ url: "https://cdn.example.org/uploads/cover.png", key: "cover", content_type: "image/png", size: 68 }),
    staff_create_news: (args) => {
      posts.unshift({ id: `n${posts.length + 1}`, title: args.news.title, body: args.news.body, image_url: args.news.image_url ?? null, published_at: new Date().toISOString(), pinned: args.news.pinned, status: args.news.draft ? "draft" : "published", updated_at: null });
      return posts[0];
    },
    staff_products: () => products,
    staff_coin_packs: () => packs,
    staff_grant: guarded(() => ({ accounts: 1250 })),
    staff_modpacks: () => [
      { slug: "skyblock", name: "Skyblock", description: "Islands", image_url: null, listed: true, versions: [], latest: { version: "1.4.0", minecraft_version: "1.20.1", loader: { kind: "fabric", version: "0.15.11" }, changelog: "", published_at: "" } },
      { slug: "new-pack", name: "New pack", description: "", image_url: null, listed: false, versions: [], latest: null },
    ],
    staff_audit: () => [
      { id: 3, actor_nickname: "Steve", action: "user.ban", target: "Alex", details: { reason: "griefing", until: null }, ip: "10.0.0.1", created_at: "2026-03-02T10:00:00Z" },
      { id: 2, actor_nickname: null, action: "shop.grant", target: null, details: {}, ip: null, created_at: "2026-03-01T10:00:00Z" },
    ],
    staff_servers: () => [{ slug: "main", name: "Quillmarsh", address: "play.example.org" }],
    staff_rcon: guarded(() => ({ command: "list", response: "§6There are §c7§6 of a max of 50 players online" })),
  };
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = (command, payload) => {
    const answer = staff[command];
    if (!answer) return invoke(command, payload);
    calls.push({ command, payload: payload instanceof Uint8Array ? { bytes: payload.length } : JSON.parse(JSON.stringify(payload)) });
    try {
      return Promise.resolve(answer(payload));
    } catch (error) {
      return Promise.reject(error);
    }
  };
})();
