/*
 * Writes a body's chunks to a file and feeds the same bytes to a digest, so the hash needs no
 * second read. open() has to come before the first chunk, and close() ends the file and yields the
 * digest as hex.
 */
#include "core/download/files/hashing_file.hpp"

#include "platform/file.hpp"

namespace qm::core {

HashingFile::HashingFile(std::filesystem::path path, HashAlgorithm algorithm)
    : path_(std::move(path)), digest_(algorithm) {}

std::expected<void, CoreError> HashingFile::open() {
  platform::clear_file_error();
  file_.reset(platform::open_file(path_, "wb"));
  if (!file_) return std::unexpected(io_error(path_, platform::last_file_error()));
  // Every chunk goes out at once, so a full disk is met at the chunk that filled it.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  return {};
}

std::expected<void, CoreError> HashingFile::write(std::span<const char> chunk) {
  digest_.update(chunk);
  platform::clear_file_error();
  if (std::fwrite(chunk.data(), 1, chunk.size(), file_.get()) != chunk.size()) {
    return std::unexpected(io_error(path_, platform::last_file_error()));
  }
  return {};
}

bool HashingFile::accept(std::span<const char> chunk) {
  auto written = write(chunk);
  if (written) return true;
  write_failure_ = std::move(written).error();
  return false;
}

std::expected<std::string, CoreError> HashingFile::close() {
  platform::clear_file_error();
  const bool flushed = std::fflush(file_.get()) == 0;
  const auto flush_error = platform::last_file_error();
  platform::clear_file_error();
  // The file is closed even after a failed flush, whose error was saved above and is the one
  // reported if both fail. release() gives up the handle first, so file_ cannot close it a second
  // time.
  const bool closed = std::fclose(file_.release()) == 0;
  if (!flushed) return std::unexpected(io_error(path_, flush_error));
  if (!closed) return std::unexpected(io_error(path_, platform::last_file_error()));
  return digest_.finish_hex();
}

}  // namespace qm::core
