#include "platform/opener.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/process/process.hpp"

namespace qm::platform {

namespace {

constexpr std::string_view opener_program = "xdg-open";

// The first executable file of that name in a $PATH folder; empty entries are skipped, since they
// would name the current folder.
std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const auto end = rest.find(':');
    const auto folder = rest.substr(0, end);
    if (!folder.empty()) {
      auto candidate = std::filesystem::path(folder) / name;
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

std::expected<void, OpenError> open_in_browser(std::string_view url) {
  if (auto refused = refuse_address(url)) return std::unexpected(std::move(*refused));
  const auto program = find_on_path(opener_program);
  if (!program) return std::unexpected(OpenError{"xdg-open was not found on PATH"});
  Command command{.program = *program, .args = {std::string(url)}, .in = StreamMode::null};
  auto child = start_process(command);
  if (!child) {
    return std::unexpected(OpenError{program->string() + ": " + child.error().text()});
  }
  // xdg-open may stay as long as the browser it started; it is reaped whenever it ends.
  child->release();
  return {};
}

}  // namespace qm::platform

