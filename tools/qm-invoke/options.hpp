#pragma once
// The driver's command line: qm-invoke [--data DIR] [--services FILE] COMMAND [ARGS_JSON | --bytes FILE].
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm::tools {

inline constexpr std::string_view usage =
    "usage: qm-invoke [--data DIR] [--services FILE] COMMAND [ARGS_JSON | --bytes FILE]";

struct InvokeOptions {
  std::optional<std::filesystem::path> data_dir;       // none: the system's data folder
  std::optional<std::filesystem::path> services_file;  // none: the build's addresses
  std::string command;
  std::string args_json = "{}";                     // the argument object, sent as its text
  std::optional<std::filesystem::path> bytes_file;  // set: its bytes are the payload instead
};

// The words after the program's name; the failure says what is wrong with them.
std::expected<InvokeOptions, std::string> parse_options(std::span<const std::string_view> words);

}  // namespace qm::tools
