/*
 * Turns whichever error a CoreError holds into one line of text. message() visits the variant with
 * one lambda for each alternative, so a new alternative without a lambda here does not compile.
 * Paths go through path_utf8 first, which keeps the text independent of the platform's native path
 * encoding.
 */
#include "core/error.hpp"

#include <utility>

#include "platform/utf8_path.hpp"

namespace qm::core {

namespace {

// Merges several lambdas into one callable, from which std::visit picks by argument type. The
// using line is needed because call operators inherited from different bases would otherwise be
// ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string CoreError::message() const {
  return std::visit(
      Overloaded{
          [](const err::Network& e) { return fmt::format("network error: {}", e.error.to_string()); },
          [](const err::Io& e) {
            return fmt::format("I/O error at {}: {}", platform::path_utf8(e.path), e.error.message());
          },
          [](const err::Json& e) { return fmt::format("invalid JSON: {}", e.message); },
          [](const err::HashMismatch& e) {
            return fmt::format("hash mismatch for {}: expected {}, got {}", platform::path_utf8(e.path),
                               e.expected, e.actual);
          },
          [](const err::NoDataDir&) {
            // std::visit needs one return type from all the lambdas, and a bare literal would make
            // this one return const char*.
            return std::string("could not determine the user's data directory");
          },
          [](const err::InvalidNickname& e) { return fmt::format("invalid nickname: {}", e.reason); },
          [](const err::BadArchive& e) {
            return fmt::format("bad archive {}: {}", platform::path_utf8(e.path), e.error);
          },
          [](const err::NoJavaRuntime& e) {
            // A major of 17 and a platform of "linux" give "no Java 17 runtime available for
            // linux".
            return fmt::format("no Java {} runtime available for {}", e.major, e.platform);
          },
          [](const err::InvalidSetting& e) { return fmt::format("invalid setting: {}", e.reason); },
          [](const err::UnsupportedLoader& e) {
            return fmt::format("unsupported loader: {}", e.reason);
          },
          [](const err::UnknownVersion& e) {
            return fmt::format("unknown Minecraft version: {}", e.id);
          },
          [](const err::LaunchFailed& e) {
            return fmt::format("could not start the game: {}", e.reason);
          },
          [](const err::TaskFailed& e) {
            return fmt::format("background task failed: {}", e.reason);
          },
          [](const err::ManifestRejected& e) {
            return fmt::format("modpack manifest rejected: {}", e.reason);
          },
          [](const err::ManifestKeyMissing& e) {
            return fmt::format("this launcher cannot verify modpacks: {}", e.reason);
          },
          [](const err::DownloadFailed& e) {
            return fmt::format("download failed after {} attempts: {}", e.attempts, e.url);
          },
      },
      value_);
}

// The path is taken by value, so a caller's temporary moves into the error without a copy; the
// err::Io then converts implicitly to CoreError.
CoreError io_error(std::filesystem::path path, std::error_code error) {
  return err::Io{std::move(path), error};
}

}  // namespace qm::core
