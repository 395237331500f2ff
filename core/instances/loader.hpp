#pragma once
// The mod loader of an instance: a JSON object tagged by "kind", every kind but vanilla with a
// "version". The reader refuses any other kind, like an enumeration refuses an unknown name.
#include <string>
#include <string_view>
#include <variant>

#include "core/error.hpp"
#include "core/json/json.hpp"

namespace qm::core {

namespace loader {
struct Vanilla {
  bool operator==(const Vanilla&) const = default;
};
struct Fabric {
  std::string version;
  bool operator==(const Fabric&) const = default;
};
struct Quilt {
  std::string version;
  bool operator==(const Quilt&) const = default;
};
struct NeoForge {
  std::string version;
  bool operator==(const NeoForge&) const = default;
};
struct Forge {
  std::string version;
  bool operator==(const Forge&) const = default;
};
}  // namespace loader

struct Loader : std::variant<loader::Vanilla, loader::Fabric, loader::Quilt, loader::NeoForge, loader::Forge> {
  using variant::variant;
};

// The "kind" text: "vanilla", "fabric", "quilt", "neoForge" or "forge".
std::string_view loader_kind(const Loader& loader);

// The loader's version text; empty for vanilla.
std::string_view loader_version(const Loader& loader);

// UnsupportedLoader "bad loader version {}", the refusal of a loader version that cannot name a
// folder or a coordinate part; an over-long version is quoted cut short.
CoreError bad_loader_version(std::string_view version);

}  // namespace qm::core

namespace qm::json {

// Reads like an internally tagged enumeration: an object whose "kind" names the variant ("missing
// field `kind`", "unknown variant ...", "duplicate field `kind`"), the other keys forming the
// variant's fields ("missing field `version`"). Written as {"kind", "version"}, kind first.
template <>
struct Kind<core::Loader> {
  static Result<void> read(Reader& reader, core::Loader& out);
  static Result<void> convert(const Value& value, core::Loader& out);
  static void write(Writer& writer, const core::Loader& value);
};

}  // namespace qm::json
