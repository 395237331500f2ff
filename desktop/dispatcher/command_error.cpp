/*
 * Turns the core's and the community API's typed errors, and the launcher's own refusals, into the
 * code and message the UI receives. For a core error the code depends on which variant it holds,
 * and a network failure is split further by how the request failed. An API answer brings its own
 * code. The message text comes from the error itself, and the JSON text form is built from the
 * JSON object form, so the two cannot differ.
 */
#include "desktop/dispatcher/command_error.hpp"

#include <type_traits>
#include <variant>

#include <fmt/format.h>

namespace qm::desktop {

namespace {

// A failed connect and a time-out both mean the machine cannot reach the host right now.
std::string_view network_code(const net::HttpError& error) {
  // Tested before the status, because a request that never reached the host has no answer to
  // judge. An answered 404 becomes "not_found", while a 500 falls through to "download".
  if (error.is_connect() || error.is_timeout()) return "offline";
  if (error.status == 404) return "not_found";
  return "download";
}

std::string_view core_code(const core::CoreError& error) {
  return std::visit(
      [](const auto& v) -> std::string_view {
        using V = std::decay_t<decltype(v)>;
        namespace err = core::err;
        if constexpr (std::is_same_v<V, err::Network>) {
          return network_code(v.error);
        } else if constexpr (std::is_same_v<V, err::Io> || std::is_same_v<V, err::NoDataDir>) {
          return "disk";
        } else if constexpr (std::is_same_v<V, err::Json> || std::is_same_v<V, err::HashMismatch> ||
                             std::is_same_v<V, err::BadArchive> ||
                             std::is_same_v<V, err::ManifestRejected>) {
          return "corrupt";
        } else if constexpr (std::is_same_v<V, err::InvalidNickname> ||
                             std::is_same_v<V, err::InvalidSetting> ||
                             std::is_same_v<V, err::TaskFailed>) {
          return "core";
        } else if constexpr (std::is_same_v<V, err::NoJavaRuntime>) {
          return "java";
        } else if constexpr (std::is_same_v<V, err::UnsupportedLoader>) {
          return "unsupported_loader";
        } else if constexpr (std::is_same_v<V, err::UnknownVersion>) {
          return "unknown_version";
        } else if constexpr (std::is_same_v<V, err::LaunchFailed>) {
          return "launch";
        } else if constexpr (std::is_same_v<V, err::ManifestKeyMissing>) {
          return "manifest_key";
        } else {
          // A variant newly added to the core error stops the build here until it gets a branch of
          // its own, so it cannot slip through as "download".
          static_assert(std::is_same_v<V, err::DownloadFailed>, "every core variant has its code");
          return "download";
        }
      },
      error.value());
}

std::string_view api_code(const api::ApiError& error) {
  if (error.is_not_signed_in()) return "signed_out";
  if (error.as_network()) return "network";
  // The dereference relies on the two tests above having ruled out the other kinds of error. The
  // returned view points into the error, so the caller copies it while the error is still alive.
  return error.as_api()->code;
}

}  // namespace

CommandError command_error_from_core(core::CoreError error) {
  return CommandError{std::string(core_code(error)), error.message()};
}

CommandError command_error_from_api(api::ApiError error) {
  return CommandError{std::string(api_code(error)), api::format_api_error(error)};
}

CommandError launcher_error(std::string_view message) {
  return CommandError{"launcher", std::string(message)};
}

CommandError browser_error(std::string_view reason) {
  return launcher_error(fmt::format("could not open the browser: {}", reason));
}

json::Value command_error_to_json(CommandError error) {
  json::Object object(json::KeyOrder::sorted);
  object.insert("message", json::Value(std::move(error.message)));
  object.insert("code", json::Value(std::move(error.code)));
  return json::Value(std::move(object));
}

std::string command_error_text(const CommandError& error) {
  return json::to_text(command_error_to_json(error));
}

}  // namespace qm::desktop
