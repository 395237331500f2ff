/*
 * Turns an update already found by the check into one whose download is the portable build, by
 * reading the manifest that the update carries. portable_update picks the entry and from_entry
 * vets its fields; nothing is fetched here, and a missing or misshapen field gives none rather
 * than an error.
 */
#include "desktop/updater/portable.hpp"

#include "core/net/url.hpp"
#include "core/text/utf8.hpp"

namespace qm::desktop {

namespace {

const std::string* text_of(const json::Object& entry, std::string_view key) {
  const json::Value* value = entry.find(key);
  return value ? value->get<std::string>() : nullptr;
}

bool has_text(const json::Object& entry, std::string_view key, std::string_view text) {
  const std::string* held = text_of(entry, key);
  return held && *held == text;
}

std::optional<AvailableUpdate> from_entry(const AvailableUpdate& update, const json::Object& entry) {
  const std::string* url = text_of(entry, "url");
  if (!url) return std::nullopt;
  const auto address = net::parse_url(*url);
  if (!address) return std::nullopt;
  const std::string* signature = text_of(entry, "signature");
  if (!signature) return std::nullopt;
  const std::string_view trimmed = text::trim_whitespace(*signature);
  if (address->scheme != "https" || trimmed.empty()) return std::nullopt;
  const json::Value* size = entry.find("size");
  const auto* declared = size ? size->get<std::uint64_t>() : nullptr;
  // An absent or null size passes as undeclared; any other value that is not a uint64 refuses the
  // whole entry.
  if (size && !size->is_null() && !declared) return std::nullopt;
  // The copy keeps the version, notes, manifest and shared session.
  AvailableUpdate portable = update;
  portable.download_url = *url;
  portable.signature = std::string(trimmed);
  // Overwritten even when undeclared, since the copied size belongs to the other download.
  portable.size = declared ? std::optional(*declared) : std::nullopt;
  return portable;
}

}  // namespace

std::optional<AvailableUpdate> portable_update(const AvailableUpdate& update) {
  const auto* manifest = update.manifest.get<json::Object>();
  const json::Value* files = manifest ? manifest->find("files") : nullptr;
  const auto* entries = files ? files->get<json::Array>() : nullptr;
  if (!entries) return std::nullopt;
  for (const json::Value& element : *entries) {
    const auto* entry = element.get<json::Object>();
    if (!entry || !has_text(*entry, "kind", "portable") || !has_text(*entry, "platform", "windows")) continue;
    // Returned even when none: a later matching entry is not tried after a bad first one.
    return from_entry(update, *entry);
  }
  return std::nullopt;
}

}  // namespace qm::desktop
