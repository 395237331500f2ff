/*
 * Reads, converts and writes a loader as an object whose tag picks the variant. The tag may come
 * anywhere among the keys, so both ways in hold the other members back in an Object and pass them
 * with the tag's index to build_loader after the last member. That index is at once the position
 * in kind_names, the variant's alternative and the case number in make_loader, so these orders
 * must change together.
 */
#include "core/instances/loader.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "core/paths.hpp"
#include "core/text/utf8.hpp"

namespace qm::core {

namespace {

// In the order of the variant's alternatives.
constexpr std::array<std::string_view, 5> kind_names = {"vanilla", "fabric", "quilt", "neoForge", "forge"};

// The fields of every kind but vanilla.
struct VersionField {
  std::string version;
};

constexpr auto describe(json::Tag<VersionField>) {
  return json::record<VersionField>("Loader", json::required("version", &VersionField::version));
}

// The case numbers are positions in kind_names: "neoForge" sits at 3 and gives loader::NeoForge.
// Zero, like a number past 4, falls to vanilla and drops the version.
Loader make_loader(std::size_t kind, std::string version) {
  switch (kind) {
    case 1: return loader::Fabric{std::move(version)};
    case 2: return loader::Quilt{std::move(version)};
    case 3: return loader::NeoForge{std::move(version)};
    case 4: return loader::Forge{std::move(version)};
    default: return loader::Vanilla{};
  }
}

}  // namespace

std::string_view loader_kind(const Loader& loader) { return kind_names[loader.index()]; }

// The view points into the loader's own string, so it must not outlive that loader or a change to
// it.
std::string_view loader_version(const Loader& loader) {
  return std::visit(
      [](const auto& chosen) -> std::string_view {
        // Tests for the member rather than naming types, so a further kind with a version needs no
        // edit here.
        if constexpr (requires { chosen.version; }) {
          return chosen.version;
        } else {
          return {};
        }
      },
      static_cast<const Loader::variant&>(loader));
}

CoreError bad_loader_version(std::string_view version) {
  return err::UnsupportedLoader{fmt::format("bad loader version {}", text::shortened(version, max_version_length))};
}

}  // namespace qm::core

namespace qm::json {

namespace {

constexpr std::string_view tag_key = "kind";
constexpr std::string_view expected_tagged = "internally tagged enum Loader";
constexpr std::string_view expected_identifier = "variant identifier";

// The match is exact, case included: "neoForge" gives 3, while "neoforge" is an unknown variant.
Result<std::size_t> kind_index(std::string_view name) {
  for (std::size_t i = 0; i < core::kind_names.size(); ++i) {
    if (core::kind_names[i] == name) return i;
  }
  return std::unexpected(unknown_variant(name, core::kind_names));
}

// The tag's value, placed right after it when it names no kind.
Result<std::size_t> read_kind(Reader& reader) {
  if (reader.peek() != '"') return std::unexpected(reader.mismatch(expected_identifier));
  auto name = reader.string();
  if (!name) return std::unexpected(std::move(name).error());
  auto index = kind_index(*name);
  if (!index) return std::unexpected(reader.placed(std::move(index).error()));
  return index;
}

// The kind's fields come from the members other than the tag; vanilla has none and ignores them.
Result<void> build_loader(std::optional<std::size_t> kind, Object rest, core::Loader& out) {
  // Tested before the fields, so an object lacking both the kind and the version is reported for
  // its kind.
  if (!kind) return std::unexpected(missing_field(tag_key));
  if (*kind == 0) {
    out = core::loader::Vanilla{};
    return {};
  }
  // With the tag already taken out, the held members go through the ordinary record reader, which
  // supplies the error for a missing or mistyped version.
  auto fields = read_from<core::VersionField>(Value(std::move(rest)));
  if (!fields) return std::unexpected(std::move(fields).error());
  out = core::make_loader(*kind, std::move(fields->version));
  return {};
}

Result<void> read_members(Reader& reader, core::Loader& out) {
  // Index 0 is vanilla, so it could not also mean that no tag has been seen yet; hence the
  // optional.
  std::optional<std::size_t> kind;
  Object rest(KeyOrder::document);
  bool first = true;
  std::string_view key;
  // Left only by a return: on an error, or when next_key finds no further key.
  for (;;) {
    auto more = reader.next_key(first, key);
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return build_loader(kind, std::move(rest), out);
    if (key == tag_key) {
      // A second tag is refused before its value is read, even if it repeats the same kind.
      if (kind) return std::unexpected(duplicate_field(tag_key));
      QM_JSON_TRY(reader.colon());
      auto index = read_kind(reader);
      if (!index) return std::unexpected(std::move(index).error());
      kind = *index;
      continue;
    }
    std::string owned_key(key);  // the view does not outlive the next string read
    QM_JSON_TRY(reader.colon());
    Value value;
    QM_JSON_TRY(read_held(reader, value, KeyOrder::document));
    rest.insert(std::move(owned_key), std::move(value));
  }
}

}  // namespace

Result<void> Kind<core::Loader>::read(Reader& reader, core::Loader& out) {
  if (reader.peek() != '{') return std::unexpected(reader.mismatch(expected_tagged));
  return reader.in_object([&] { return read_members(reader, out); });
}

// Applies the rules of read_members to an already parsed value. Members are copied because the
// value is const, and errors go back unplaced since there is no reader to take a position from.
Result<void> Kind<core::Loader>::convert(const Value& value, core::Loader& out) {
  const auto* object = value.get<Object>();
  if (!object) return std::unexpected(invalid_type(found_value(value), expected_tagged));
  std::optional<std::size_t> kind;
  Object rest(KeyOrder::document);
  for (const Member& member : object->members()) {
    if (member.key != tag_key) {
      rest.insert(member.key, member.value);
      continue;
    }
    if (kind) return std::unexpected(duplicate_field(tag_key));
    const auto* name = member.value.get<std::string>();
    if (!name) return std::unexpected(invalid_type(found_value(member.value), expected_identifier));
    auto index = kind_index(*name);
    if (!index) return std::unexpected(std::move(index).error());
    kind = *index;
  }
  return build_loader(kind, std::move(rest), out);
}

void Kind<core::Loader>::write(Writer& writer, const core::Loader& value) {
  writer.begin_object();
  writer.key(tag_key);
  writer.string(core::loader_kind(value));
  // Forge with version "1" comes out as {"kind":"forge","version":"1"}; vanilla has no version
  // member and ends after the tag.
  std::visit(
      [&](const auto& chosen) {
        if constexpr (requires { chosen.version; }) {
          writer.key("version");
          writer.string(chosen.version);
        }
      },
      value);
  writer.end_object();
}

}  // namespace qm::json
