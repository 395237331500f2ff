/*
 * Builds the table of processor variables and turns each argument into its final text.
 * processor_variables fills the table from the fixed names and the profile's data, resolving the
 * data values as it goes; resolve_argument afterwards only looks them up. Both turn a bracketed
 * coordinate into a path through coordinate_file, so a library has the same path in either place.
 */
#include "core/forge/processor_variables.hpp"

#include "core/paths.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

// Asks for at least two characters, so a lone quote does not count as both ends; inside relies on
// this.
bool enclosed(std::string_view text, char open, char close) {
  return text.size() > 1 && text.front() == open && text.back() == close;
}

std::string_view inside(std::string_view text) { return text.substr(1, text.size() - 2); }

std::string data_value(std::string_view value, const fs::path& data_dir, const fs::path& work_dir) {
  if (value.empty()) return {};
  if (enclosed(value, '\'', '\'')) return std::string(inside(value));
  // The "/" must go: joined as it is, the path would have a root and replace work_dir. The result
  // is the file read_install_profile wrote for this value when given the same work folder.
  if (value.front() == '/') return path_text(work_dir / platform::utf8_path(value.substr(1)));
  if (enclosed(value, '[', ']')) {
    auto file = coordinate_file(data_dir, inside(value));
    return file ? path_text(*file) : std::string();
  }
  return std::string(value);
}

std::string substitute_variables(std::string_view text, const ProcessorVariables& variables) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto open = text.find('{');
    const auto close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out += text.substr(0, open);
    // The name runs to the first "}", so in "{a{ROOT}" it is "a{ROOT", and ROOT is not replaced
    // there.
    const auto name = text.substr(open + 1, close - open - 1);
    if (const auto found = variables.find(name); found != variables.end()) {
      out += found->second;
    } else {
      out += text.substr(open, close - open + 1);
    }
    text.remove_prefix(close + 1);
  }
  out += text;
  return out;
}

}  // namespace

std::optional<fs::path> coordinate_file(const fs::path& data_dir, std::string_view coordinate) {
  const auto relative = maven_path(coordinate);
  if (!relative) return std::nullopt;
  return library_file_path(data_dir, *relative);
}

std::expected<ProcessorVariables, CoreError> processor_variables(const fs::path& data_dir,
                                                                const std::map<std::string, SidedValue>& data,
                                                                std::string_view game_version,
                                                                const fs::path& installer_jar,
                                                                const fs::path& work_dir) {
  auto game_jar = version_jar_path(data_dir, game_version);
  if (!game_jar) return std::unexpected(std::move(game_jar).error());
  ProcessorVariables variables{
      {"SIDE", "client"},
      {"MINECRAFT_JAR", path_text(*game_jar)},
      {"MINECRAFT_VERSION", std::string(game_version)},
      {"ROOT", path_text(data_dir)},
      {"INSTALLER", path_text(installer_jar)},
      {"LIBRARY_DIR", path_text(libraries_dir(data_dir))},
  };
  for (const auto& [name, value] : data) {
    variables.insert_or_assign(name, data_value(value.client, data_dir, work_dir));
  }
  return variables;
}

std::string resolve_argument(std::string_view text, const ProcessorVariables& variables, const fs::path& data_dir) {
  if (enclosed(text, '[', ']')) {
    // A refused coordinate is no error here: the text goes on to substitution with its brackets,
    // while data_value gives empty text for it.
    if (auto file = coordinate_file(data_dir, inside(text))) return path_text(*file);
  }
  return substitute_variables(text, variables);
}

}  // namespace qm::core
