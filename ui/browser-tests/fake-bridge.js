// Stands in for the desktop shell's bridge: scripted answers, recorded calls, ordered channel events.
(() => {
  const calls = [];
  const settings = { nickname: "Steve", memoryMb: 4096, concurrency: 8, lastVersion: "1.21.1", proxyMode: "system", proxyUrl: "" };
  const news = [
    {
      id: "n1",
      title: "Welcome to Quillmarsh",
      body: "The server is **open**. What's inside:\n\n- land claims\n- ranks and a [shop](https://example.org/shop)\n\n<script>alert(1)</script>\n\n![banner](http://example.org/banner.png)",
      image_url: null,
      published_at: "2026-12-15T00:00:00Z",
      pinned: true,
      status: "published",
      updated_at: null,
      comment_count: 1,
    },
    {
      id: "n2",
      title: "Patch notes 1.0.1",
      body: "Fixed spawn protection. See `config.yml`.\n\nSHA-256 pair: 4f1c9a7be2d03518c6ae90f7b2d4e1a38c5f60b79d2e4a1c3b8f0e6d9a7c5b214f1c9a7be2d03518c6ae90f7b2d4e1a38c5f60b79d2e4a1c3b8f0e6d9a7c5b21",
      image_url: null,
      published_at: "2026-12-10T00:00:00Z",
      pinned: false,
      status: "published",
      updated_at: null,
    },
  ];
  const comments = [
    { id: "c1", author_nickname: "Alex", author_role: "player", body: "See you there!", created_at: "2026-12-15T01:00:00Z", edited_at: null, mine: false },
  ];
  const instances = [{ id: "survival", name: "Survival", version: "1.21.4", loader: { kind: "fabric", version: "0.16.9" }, memoryMb: 4096, lastPlayed: null, playTimeSecs: 7530 }];
  const wallet = { balance: 1250, coins: 1250, gems: 20, daily: { amount: 50, available: true, next_at: null } };
  const orders = [];
  const answers = {
    list_instances: () => instances.slice(),
    list_mods: () => [{ fileName: "sodium.jar", enabled: true, size: 1 }],
    loader_versions: (args) => (args.loader === "forge" ? [] : [{ version: "0.16.9", stable: true }]),
    create_instance: (args) => {
      const made = { id: `i${instances.length + 1}`, name: args.name, version: args.version, loader: args.loader, memoryMb: null, lastPlayed: null, playTimeSecs: 0 };
      instances.push(made);
      return made;
    },
    modpacks: () => [
      {
        slug: "marsh", name: "Marsh Pack", description: "Our server's mods.\nUpdated weekly.", image_url: null, listed: true, versions: [],
        latest: { version: "1.2.0", minecraft_version: "1.21.1", loader: { kind: "neoforge", version: "21.1.77" }, changelog: "New biomes", published_at: "" },
      },
    ],
    install_modpack: (args) => {
      const made = { id: "marsh", name: args.name, version: "1.21.1", loader: { kind: "neoForge", version: "21.1.77" }, memoryMb: null, lastPlayed: null, playTimeSecs: 0, modpack: { slug: args.slug, version: args.version } };
      instances.push(made);
      return made;
    },
    account_change_nickname: (args) => ({ ...answers.account_me(), game_profile: { game_profile_id: "g1", nickname: args.nickname } }),
    account_sessions: () => [{ id: "s1", device_name: "Desk PC", created_at: "2026-12-01T00:00:00Z", last_used_at: "2026-12-20T00:00:00Z" }],
    account_history: () => ({ sign_ins: [{ success: true, ip: "10.0.0.1", device_name: "Desk PC", created_at: "2026-12-20T00:00:00Z" }], nicknames: [] }),
    shop_balance: () => ({ ...wallet }),
    shop_ledger: () => [{ id: 1, currency: "coins", amount: 50, kind: "reward", order_id: null, note: "daily", created_at: "2026-12-20T00:00:00Z" }],
    shop_products: () => [
      { id: "p1", slug: "vip", name: "VIP rank", description: "Colored name and /hat.", image_url: null, category: "ranks", price: 300, price_gems: null, cosmetic: false, duration_days: 30, group_key: "rank", stock: null, per_user_limit: null, sort: 0, active: true },
      { id: "p2", slug: "cape", name: "Marsh cape", description: "A green cape.", image_url: null, category: "cosmetics", price: null, price_gems: 40, cosmetic: true, duration_days: null, group_key: null, stock: 3, per_user_limit: 1, sort: 1, active: true },
    ],
    shop_orders: () => orders.slice(),
    shop_entitlements: () => [],
    shop_coin_packs: () => [{ id: "pk1", tebex_package_id: "1", name: "Pile", coins: 100, price_label: "€4.99", active: true }],
    shop_buy: (args) => {
      wallet.coins -= 300;
      orders.unshift({ id: `o${orders.length + 1}`, product_name: "VIP rank", currency: args.currency, price: 300, duration_days: 30, status: "paid", created_at: new Date().toISOString(), delivered_at: null, refunded_at: null });
      return orders[0];
    },
    account_me: () => ({
      platform_user_id: "00000000-0000-4000-8000-000000000001",
      email: "steve@example.org",
      created_at: "2026-12-01T00:00:00Z",
      role: "admin",
      email_verified: true,
      totp_enabled: true,
      game_profile: { game_profile_id: "g1", nickname: "Steve" },
    }),
    server_status: () => ({ state: "online", url: "https://api.example.org", latencyMs: 42, error: null }),
    launcher_update: () => ({ status: "updateAvailable", current: "0.1.43", latest: "0.2.0", min: "0.1.0" }),
    self_update_check: () => null,
    app_info: () => ({ launcherVersion: "0.1.43", coreVersion: "0.1.0", dataDir: "/home/steve/.local/share/quillmarsh/data", os: "linux", arch: "x86_64" }),
    get_settings: () => ({ ...settings }),
    save_settings: (args) => {
      Object.assign(settings, args.settings);
      return null;
    },
    offline_uuid: (args) => ({ nickname: args.nickname, offlineUuid: "5627dd98-e6be-3c21-b8a8-e92344183641" }),
    minecraft_versions: () => [
      { id: "26.4", kind: "release", releaseTime: "2026-12-01T10:00:00+00:00" },
      { id: "1.21.4", kind: "release", releaseTime: "2024-12-03T10:00:00+00:00" },
      { id: "1.21.1", kind: "release", releaseTime: "2024-08-08T10:00:00+00:00" },
    ],
    servers: () => [
      {
        slug: "quillmarsh",
        name: "Quillmarsh",
        description: "Our survival server: land claims, ranks and a shop in the launcher.",
        image_url: null,
        tags: ["Survival", "Paper"],
        address: "play.example.org",
        modpack: { slug: "quillmarsh", version: "1.0.0" },
        minecraft_version: "26.3",
        loader: { kind: "fabric", version: "0.20.1" },
        status: { online: true, players: 7, max_players: 50 },
      },
    ],
    server_local: () => ({ instanceId: null, installedVersion: null }),
    news: (args) => news.slice(args.offset, args.offset + args.limit),
    news_comments: (args) => ({ total: comments.length, comments: comments.slice(args.offset, args.offset + args.limit) }),
    post_comment: (args) => {
      const comment = { id: `c${comments.length + 1}`, author_nickname: "Steve", author_role: "admin", body: args.body, created_at: new Date().toISOString(), edited_at: null, mine: true };
      comments.push(comment);
      return comment;
    },
  };
  const gameRun = (args) =>
    new Promise((resolve) => {
      const send = args.onEvent.send;
      send({ event: "install", data: { stage: "files", total_files: 3500, done_files: 120, total_bytes: 200, done_bytes: 1 } });
      send({ event: "started" });
      send({ event: "log", data: { stream: "stdout", line: "[main/INFO]: Setting user: Steve" } });
      send({ event: "log", data: { stream: "stderr", line: "[main/WARN]: Missing sound for event: minecraft:ambient" } });
      send({ event: "exited", data: { code: 137, crashReport: null } });
      setTimeout(() => resolve({ code: 137, crashReport: "/data/instances/vanilla/crash-reports/crash-1.txt" }), 50);
    });
  answers.play = gameRun;
  answers.play_server = gameRun;
  answers.play_instance = gameRun;

  window.__QUILLMARSH__ = {
    desktop: true,
    calls,
    invoke(command, payload) {
      calls.push({ command, payload: payload instanceof Uint8Array ? { bytes: payload.length } : JSON.parse(JSON.stringify(payload)) });
      const answer = answers[command];
      if (!answer) return Promise.reject({ code: "launcher", message: `fake bridge has no answer for ${command}` });
      try {
        return Promise.resolve(answer(payload));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    channel(onMessage) {
      const channel = { send: (message) => setTimeout(() => onMessage(message), 0), toJSON: () => "__channel__" };
      return channel;
    },
    window(operation) {
      calls.push({ command: `window:${operation}`, payload: null });
    },
  };
})();
