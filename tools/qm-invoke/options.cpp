/*
 * Reads the command line in one left-to-right pass: leading "--" options, then the command, then
 * at most one payload, either JSON text or a file of bytes. The index `at` is shared by the steps,
 * and the first problem ends the parse. Paths are not opened and the JSON is not checked here.
 */
#include "tools/qm-invoke/options.hpp"

#include <fmt/format.h>

#include "platform/utf8_path.hpp"

namespace qm::tools {

namespace {

// A path option takes the next word, which may not be empty.
std::expected<std::filesystem::path, std::string> option_value(std::span<const std::string_view> words,
                                                               std::size_t& at) {
  const std::string_view name = words[at];
  if (at + 1 >= words.size() || words[at + 1].empty()) return std::unexpected(fmt::format("{} needs a value", name));
  // Leaves `at` on the value, so the caller must still step past it.
  return platform::utf8_path(words[++at]);
}

}  // namespace

std::expected<InvokeOptions, std::string> parse_options(std::span<const std::string_view> words) {
  InvokeOptions options;
  std::size_t at = 0;
  for (; at < words.size() && words[at].starts_with("--"); ++at) {
    std::optional<std::filesystem::path>* slot = nullptr;
    if (words[at] == "--data") slot = &options.data_dir;
    if (words[at] == "--services") slot = &options.services_file;
    if (slot == nullptr) return std::unexpected(fmt::format("unknown option {}", words[at]));
    // Tested before the value is read, so "--data a --data" reports the repeat, not a missing
    // value.
    if (*slot) return std::unexpected(fmt::format("{} given twice", words[at]));
    auto value = option_value(words, at);
    if (!value) return std::unexpected(std::move(value).error());
    *slot = std::move(*value);
  }
  if (at == words.size()) return std::unexpected(std::string("no command given"));
  options.command = std::string(words[at++]);
  if (at < words.size() && words[at] == "--bytes") {
    auto file = option_value(words, at);
    if (!file) return std::unexpected(std::move(file).error());
    options.bytes_file = std::move(*file);
    ++at;
  } else if (at < words.size()) {
    // Options are not recognised here: "cmd --data d" takes "--data" as the JSON text, then fails
    // on "d".
    options.args_json = std::string(words[at++]);
  }
  if (at < words.size()) return std::unexpected(fmt::format("unexpected {} after the arguments", words[at]));
  return options;
}

}  // namespace qm::tools
