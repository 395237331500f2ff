/*
 * Writes a whole file through C stdio, reporting the first step that fails.
 */
#include "platform/file.hpp"

namespace qm::platform {

std::error_code write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  clear_file_error();
  std::FILE* file = open_file(path, "wb");
  if (file == nullptr) return last_file_error();
  clear_file_error();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  // Taken before fclose, which could replace the reason; the file is closed either way.
  const auto write_error = written ? std::error_code() : last_file_error();
  const bool closed = std::fclose(file) == 0;
  if (write_error) return write_error;
  if (!closed) return last_file_error();
  return {};
}

}  // namespace qm::platform
