/*
 * Streams chunks to a file while feeding the same bytes to a digest, which close() finishes into
 * its result; each step clears errno first, so a failure cannot report the reason of an older one.
 */
#include "core/download/hashing_file.hpp"

#include <cerrno>

namespace qm::core {

namespace {

// The stream layer keeps no error code of its own; errno holds the failed call's reason.
std::error_code last_io_error() {
  // A stream can fail without setting errno; EIO then keeps the error code from reading as
  // success.
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

}  // namespace

HashingFile::HashingFile(std::filesystem::path path, HashAlgorithm algorithm)
    : path_(std::move(path)), digest_(algorithm) {}

std::expected<void, CoreError> HashingFile::open() {
  errno = 0;
  out_.open(path_, std::ios::binary | std::ios::trunc);
  if (!out_) return std::unexpected(io_error(path_, last_io_error()));
  return {};
}

std::expected<void, CoreError> HashingFile::write(std::span<const char> chunk) {
  digest_.update(chunk);
  errno = 0;
  out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  if (!out_) return std::unexpected(io_error(path_, last_io_error()));
  return {};
}

std::expected<std::string, CoreError> HashingFile::close() {
  errno = 0;
  // Buffered bytes may meet a full disk only here, so the digest is given out only after both
  // flush and close succeed.
  out_.flush();
  if (!out_) return std::unexpected(io_error(path_, last_io_error()));
  out_.close();
  if (!out_) return std::unexpected(io_error(path_, last_io_error()));
  return digest_.finish_hex();
}

}  // namespace qm::core
