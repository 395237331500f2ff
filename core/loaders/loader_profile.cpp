/*
 * Builds a loader profile's id and the JSON text saved under it. The keys written here are the
 * ones the header's describe() reads back, so a key changed on one side only would make a saved
 * profile fail to load or lose that part.
 */
#include "core/loaders/loader_profile.hpp"

#include <fmt/format.h>

#include "core/game/writers.hpp"

namespace qm::core {

std::string loader_profile_id(MetaLoader loader, std::string_view loader_version, std::string_view game_version) {
  // The id also decides where the profile is saved, so a changed word hides profiles already on
  // disk.
  const std::string_view kind = loader == MetaLoader::quilt ? "quilt-loader" : "fabric-loader";
  return fmt::format("{}-{}-{}", kind, loader_version, game_version);
}

std::string loader_profile_json(const LoaderProfile& profile) {
  json::Writer writer(json::Style::pretty);
  writer.begin_object();
  writer.key("id");
  writer.string(profile.id);
  writer.key("inheritsFrom");
  writer.string(profile.inherits_from);
  writer.key("mainClass");
  writer.string(profile.main_class);
  writer.key("arguments");
  serialize_arguments(writer, profile.arguments);
  writer.key("libraries");
  writer.begin_array();
  for (const Library& library : profile.libraries) serialize_library(writer, library);
  writer.end_array();
  if (profile.logging) {
    writer.key("logging");
    serialize_logging(writer, *profile.logging);
  }
  writer.end_object();
  return writer.take();
}

}  // namespace qm::core
