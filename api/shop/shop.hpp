/*
 * Defines the records that the shop requests decode: catalogue entries, orders, ledger entries,
 * balances, entitlements and the checkout. Each struct is paired with a describe overload that
 * ties its members to JSON keys and marks each key as required, optional or defaulted. Balance
 * nests Daily; the other records refer to each other only through ids, slugs or names. Instants
 * are kept as text and amounts as integers, and nothing here converts or checks either.
 */
#pragma once
// Wallet, purchase and catalogue records of the shop as the community API sends them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace qm::api {

// The currency of a record that names none.
inline std::string default_currency() { return "coins"; }
// The category of a product that names none.
inline std::string default_category() { return "other"; }

// One purchase, as shop_buy returns it and shop_orders lists it. It carries the product's name but
// not its slug, so it cannot be matched to a Product by slug.
struct Order {
  json::Uuid id;
  std::string product_name;
  std::string currency;
  // Meaningful only together with currency, since the same number can stand for coins or gems.
  std::int64_t price = 0;
  std::optional<std::int32_t> duration_days;
  std::string status;
  std::string created_at;
  // This and refunded_at are separate optional instants, and the types let both hold a value at
  // once.
  std::optional<std::string> delivered_at;
  std::optional<std::string> refunded_at;
};
// default_currency is passed as a function and not called here, so the string is made only when a
// default is needed. An order without a currency thus reads as "coins".
constexpr auto describe(json::Tag<Order>) {
  return json::record<Order>(
      "Order", json::required("id", &Order::id), json::required("product_name", &Order::product_name),
      json::defaulted("currency", &Order::currency, default_currency), json::required("price", &Order::price),
      json::defaulted("duration_days", &Order::duration_days), json::required("status", &Order::status),
      json::required("created_at", &Order::created_at), json::optional("delivered_at", &Order::delivered_at),
      json::optional("refunded_at", &Order::refunded_at));
}

// One movement of a balance.
struct LedgerEntry {
  // An integer and not a Uuid, of the same type as the paging key that ledger_path takes.
  std::int64_t id = 0;
  std::string currency;
  // Signed, so one field can carry movements in both directions. Add up amounts only within one
  // currency.
  std::int64_t amount = 0;
  std::string kind;
  // Empty for a movement that names no order; test it before looking an order up.
  std::optional<json::Uuid> order_id;
  std::string note;
  std::string created_at;
};
// The currency falls back to "coins" as in Order, while amount and kind must be present.
constexpr auto describe(json::Tag<LedgerEntry>) {
  return json::record<LedgerEntry>(
      "LedgerEntry", json::required("id", &LedgerEntry::id),
      json::defaulted("currency", &LedgerEntry::currency, default_currency),
      json::required("amount", &LedgerEntry::amount), json::required("kind", &LedgerEntry::kind),
      json::optional("order_id", &LedgerEntry::order_id), json::defaulted("note", &LedgerEntry::note),
      json::required("created_at", &LedgerEntry::created_at));
}

// The daily bonus inside a balance.
struct Daily {
  std::int64_t amount = 0;
  bool available = false;
  // Can be empty whatever available says, as nothing here ties the two together.
  std::optional<std::string> next_at;
};
constexpr auto describe(json::Tag<Daily>) {
  return json::record<Daily>("Daily", json::required("amount", &Daily::amount),
                             json::required("available", &Daily::available),
                             json::optional("next_at", &Daily::next_at));
}

// The wallet totals, returned both by the plain read and by the daily claim, so a claim needs no
// second request to show the new totals.
struct Balance {
  std::int64_t balance = 0;
  std::int64_t coins = 0;
  std::int64_t gems = 0;
  // No value means the answer carried no bonus details, which is not the same as a bonus whose
  // available is false.
  std::optional<Daily> daily;
};
// Only balance is required; coins and gems are defaulted, so an answer may leave them out. The
// daily key is dropped on writing when there is no value.
constexpr auto describe(json::Tag<Balance>) {
  return json::record<Balance>("Balance", json::required("balance", &Balance::balance),
                               json::defaulted("coins", &Balance::coins), json::defaulted("gems", &Balance::gems),
                               json::defaulted("daily", &Balance::daily).omit_when_none());
}

// Something an account owns from a purchase.
struct Entitlement {
  json::Uuid id;
  std::string product_slug;
  std::string product_name;
  // Optional here and in Product, so code that groups by it needs a case for entries without a
  // group.
  std::optional<std::string> group_key;
  std::string started_at;
  // Separate from ended_at: an entitlement can carry an expiry without having ended, or an end
  // without an expiry. Neither is compared with a clock here.
  std::optional<std::string> expires_at;
  std::optional<std::string> ended_at;
  std::optional<std::string> end_reason;
};
// The optional keys cover the group, the expiry and the end; the id, the product's slug and name
// and the start are required.
constexpr auto describe(json::Tag<Entitlement>) {
  return json::record<Entitlement>(
      "Entitlement", json::required("id", &Entitlement::id),
      json::required("product_slug", &Entitlement::product_slug),
      json::required("product_name", &Entitlement::product_name),
      json::optional("group_key", &Entitlement::group_key), json::required("started_at", &Entitlement::started_at),
      json::optional("expires_at", &Entitlement::expires_at), json::optional("ended_at", &Entitlement::ended_at),
      json::optional("end_reason", &Entitlement::end_reason));
}

struct Product {
  json::Uuid id;
  // The text that shop_buy takes as its product argument; the id is not used for buying.
  std::string slug;
  std::string name;
  std::string description;
  std::optional<std::string> image_url;
  std::string category;
  // Each of the two prices can be missing on its own. A missing price is not a price of 0, so test
  // for a value before showing or comparing it.
  std::optional<std::int64_t> price;
  std::optional<std::int64_t> price_gems;
  bool cosmetic = false;
  std::optional<std::int32_t> duration_days;
  std::optional<std::string> group_key;
  // No value and 0 are different states here, and per_user_limit makes the same distinction.
  // Reading either with a fallback of 0 would merge them.
  std::optional<std::int64_t> stock;
  std::optional<std::int32_t> per_user_limit;
  std::int32_t sort = 0;
  bool active = false;
  std::vector<std::string> commands;
  std::vector<std::string> revoke_commands;
};
// A product without a category reads as "other". The two command lists are left out on writing
// when empty, so a product without commands is written without those keys. The active flag is
// required, so its absence is not read as inactive.
constexpr auto describe(json::Tag<Product>) {
  return json::record<Product>(
      "Product", json::required("id", &Product::id), json::required("slug", &Product::slug),
      json::required("name", &Product::name), json::defaulted("description", &Product::description),
      json::optional("image_url", &Product::image_url),
      json::defaulted("category", &Product::category, default_category), json::optional("price", &Product::price),
      json::defaulted("price_gems", &Product::price_gems), json::defaulted("cosmetic", &Product::cosmetic),
      json::defaulted("duration_days", &Product::duration_days), json::defaulted("group_key", &Product::group_key),
      json::defaulted("stock", &Product::stock), json::defaulted("per_user_limit", &Product::per_user_limit),
      json::defaulted("sort", &Product::sort), json::required("active", &Product::active),
      json::defaulted("commands", &Product::commands).omit_when_empty(),
      json::defaulted("revoke_commands", &Product::revoke_commands).omit_when_empty());
}

// A top-up pack sold through the payment service.
struct CoinPack {
  // The Uuid to hand to shop_topup as pack_id; tebex_package_id is a separate text that shop_topup
  // does not send.
  json::Uuid id;
  std::string tebex_package_id;
  std::string name;
  // A count of coins, not a money amount; the money side appears only as text in price_label.
  std::int64_t coins = 0;
  std::string price_label;
  bool active = false;
};
// Only price_label is defaulted, so a pack may arrive without one and a display needs to cope with
// an empty label.
constexpr auto describe(json::Tag<CoinPack>) {
  return json::record<CoinPack>("CoinPack", json::required("id", &CoinPack::id),
                                json::required("tebex_package_id", &CoinPack::tebex_package_id),
                                json::required("name", &CoinPack::name), json::required("coins", &CoinPack::coins),
                                json::defaulted("price_label", &CoinPack::price_label),
                                json::required("active", &CoinPack::active));
}

// The payment page the API opens for one top-up; read only, never written back to the UI.
struct Checkout {
  std::string checkout_url;
};
// The address is required, so a decoded Checkout had that key in its answer; its content is not
// checked here.
constexpr auto describe(json::Tag<Checkout>) {
  return json::record<Checkout>("Checkout", json::required("checkout_url", &Checkout::checkout_url));
}

}  // namespace qm::api
