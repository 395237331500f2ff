#include "core/download/files/hashing_file.hpp"

#include <cerrno>

#include "platform/file.hpp"

namespace qm::core {

namespace {

// The C stream layer keeps no error code of its own; errno holds the failed call's reason.
std::error_code last_io_error() {
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

}  // namespace

HashingFile::HashingFile(std::filesystem::path path, HashAlgorithm algorithm)
    : path_(std::move(path)), digest_(algorithm) {}

std::expected<void, CoreError> HashingFile::open() {
  errno = 0;
  file_.reset(platform::open_file(path_, "wb"));
  if (!file_) return std::unexpected(io_error(path_, last_io_error()));
  // Every chunk goes out at once, so a full disk is met at the chunk that filled it.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  return {};
}

std::expected<void, CoreError> HashingFile::write(std::span<const char> chunk) {
  digest_.update(chunk);
  errno = 0;
  if (std::fwrite(chunk.data(), 1, chunk.size(), file_.get()) != chunk.size()) {
    return std::unexpected(io_error(path_, last_io_error()));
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
  errno = 0;
  const bool flushed = std::fflush(file_.get()) == 0;
  const auto flush_error = last_io_error();
  errno = 0;
  const bool closed = std::fclose(file_.release()) == 0;
  if (!flushed) return std::unexpected(io_error(path_, flush_error));
  if (!closed) return std::unexpected(io_error(path_, last_io_error()));
  return digest_.finish_hex();
}

}  // namespace qm::core
