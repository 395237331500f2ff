/*
 * Creates an instance from a manifest's loader, game version and modpack reference, and derives an
 * instance name from a server's name or slug. The two functions don't call each other: creation
 * passes on the name it is given, neither trimmed nor shortened.
 */
#include "core/modpack/modpack_instance.hpp"

#include "core/instances/instance_name.hpp"
#include "core/instances/store.hpp"
#include "core/modpack/manifest/rules.hpp"
#include "core/text/utf8.hpp"

namespace qm::core {

namespace {

std::string first_characters(std::string_view text, std::size_t count) {
  std::string_view rest = text;
  for (std::size_t taken = 0; taken < count && !rest.empty(); ++taken) {
    // Where no scalar can be read, one byte is skipped and counted as a character, so the loop
    // still ends on broken UTF-8.
    const auto scalar = text::front_scalar(rest);
    rest.remove_prefix(scalar ? scalar->bytes.size() : 1);
  }
  // A cut can leave white space at the new end.
  return std::string(text::trim_whitespace(text.substr(0, text.size() - rest.size())));
}

}  // namespace

std::expected<Instance, CoreError> create_modpack_instance(const std::filesystem::path& data_dir,
                                                           std::string_view name, const Manifest& manifest) {
  auto loader = loader_from_manifest(manifest.loader);
  if (!loader) return std::unexpected(std::move(loader).error());
  return create_instance_on_disk(data_dir, name, manifest.minecraft, std::move(*loader),
                                 ModpackRef{manifest.modpack, manifest.version});
}

std::string modpack_instance_name(std::string_view server_name, std::string_view server_slug) {
  const auto name = text::trim_whitespace(server_name);
  return first_characters(name.empty() ? text::trim_whitespace(server_slug) : name, max_instance_name_chars);
}

}  // namespace qm::core
