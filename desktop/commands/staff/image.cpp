/*
 * Checks an uploaded image locally and sends it on with the type the check detected, so the type
 * comes from the bytes and not from the page.
 */
#include "desktop/state/results.hpp"
#include "desktop/commands/staff/users.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view not_raw_bytes = "expected raw image bytes";

}  // namespace

CommandResult<api::Upload> staff_upload_image(const AppState& state, const RawBody& body) {
  // The bytes are absent when the page sent JSON; an empty upload is still present and goes on to
  // check_image.
  if (!body.bytes) return std::unexpected(launcher_error(not_raw_bytes));
  const auto type = api::check_image(*body.bytes);
  if (!type) return std::unexpected(CommandError{std::string(type.error().code), std::string(type.error().message)});
  // The body is only a view into the call's payload, so the API call gets its own copy.
  return from_api(api::staff_upload_image(*state.api, std::string(*body.bytes), *type));
}

}  // namespace qm::desktop
