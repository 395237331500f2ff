/*
 * Carries one body from its first chunk to its target: chunks go through a sink made on demand
 * into the part file, finish() closes that sink and yields the digest, and place_if_matches() then
 * moves or discards the file.
 */
#include "core/download/files/body_file.hpp"

#include "core/download/files/hashing_file.hpp"

namespace qm::core {

BodyFile::BodyFile(std::filesystem::path target, HashAlgorithm algorithm, const SinkFactory& sink)
    : part_(std::move(target)), algorithm_(algorithm), make_sink_(sink) {}

std::expected<void, CoreError> BodyFile::open() {
  sink_ = make_sink_ ? make_sink_(part_.path(), algorithm_) : std::make_unique<HashingFile>(part_.path(), algorithm_);
  return sink_->open();
}

std::expected<void, CoreError> BodyFile::accept(std::span<const char> chunk) {
  if (!sink_) {
    if (auto opened = open(); !opened) return opened;
  }
  // The sink answers only yes or no, so the reason is read from write_failure(), which has to be
  // set whenever accept() gives false.
  if (!sink_->accept(chunk)) return std::unexpected(*sink_->write_failure());
  return {};
}

std::expected<std::string, CoreError> BodyFile::finish() {
  if (!sink_) {
    if (auto opened = open(); !opened) return std::unexpected(std::move(opened).error());
  }
  return sink_->close();
}

std::expected<void, CoreError> BodyFile::place_if_matches(std::string_view expected_hex,
                                                          const std::string& actual_hex) {
  if (!digest_matches(expected_hex, actual_hex)) {
    part_.discard();
    return std::unexpected(err::HashMismatch{part_.target(), std::string(expected_hex), actual_hex});
  }
  return part_.place();
}

}  // namespace qm::core
