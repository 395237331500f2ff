#pragma once
// The one error type of the core: 16 variants in a fixed order, each with its message.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "core/net/http.hpp"

namespace qm::core {

namespace err {
struct Network { net::HttpError error; };
struct Io { std::filesystem::path path; std::error_code error; };
struct Json { std::string message; };  // the reader's text, position included
struct HashMismatch { std::filesystem::path path; std::string expected; std::string actual; };
struct NoDataDir {};
struct InvalidNickname { std::string reason; };
struct BadArchive { std::filesystem::path path; std::string error; };
struct NoJavaRuntime { std::uint32_t major; std::string platform; };
struct InvalidSetting { std::string reason; };
struct UnsupportedLoader { std::string reason; };
struct UnknownVersion { std::string id; };
struct LaunchFailed { std::string reason; };
struct TaskFailed { std::string reason; };
struct ManifestRejected { std::string reason; };
struct ManifestKeyMissing { std::string reason; };
struct DownloadFailed { std::uint32_t attempts; std::string url; };
}  // namespace err

class CoreError {
 public:
  using Variant = std::variant<err::Network, err::Io, err::Json, err::HashMismatch, err::NoDataDir,
                               err::InvalidNickname, err::BadArchive, err::NoJavaRuntime,
                               err::InvalidSetting, err::UnsupportedLoader, err::UnknownVersion,
                               err::LaunchFailed, err::TaskFailed, err::ManifestRejected,
                               err::ManifestKeyMissing, err::DownloadFailed>;

  template <class V>
    requires std::is_constructible_v<Variant, V&&>
  CoreError(V&& v) : value_(std::forward<V>(v)) {}  // NOLINT: implicit, like a variant

  const Variant& value() const { return value_; }
  template <class V> bool is() const { return std::holds_alternative<V>(value_); }
  template <class V> const V* get() const { return std::get_if<V>(&value_); }

  // The message of the variant, filled with what it carries.
  std::string message() const;

 private:
  Variant value_;
};

// Shorthands for the variants that carry a path.
CoreError io_error(std::filesystem::path path, std::error_code error);

}  // namespace qm::core

template <>
struct fmt::formatter<qm::core::CoreError> : fmt::formatter<std::string_view> {
  auto format(const qm::core::CoreError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
