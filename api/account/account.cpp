/*
 * Turns account roles into text and back, for JSON and for display. The two JSON entry points
 * differ only in their source, a stream or a held value: each gets a string first and passes it to
 * the same lookup, so both accept the same names.
 */
#include "api/account/account.hpp"

namespace qm::api {

std::string_view role_name(Role role) {
  switch (role) {
    case Role::player: return "player";
    case Role::moderator: return "moderator";
    case Role::admin: return "admin";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; it gets the name with
  // the fewest rights.
  return "player";
}

Role role_from_text(std::string_view text) {
  if (text == "moderator") return Role::moderator;
  if (text == "admin") return Role::admin;
  return Role::player;
}

}  // namespace qm::api

namespace qm::json {

Result<void> Kind<api::Role>::read(Reader& reader, api::Role& out) {
  std::string text;
  QM_JSON_TRY(Kind<std::string>::read(reader, text));
  out = api::role_from_text(text);
  return {};
}

Result<void> Kind<api::Role>::convert(const Value& value, api::Role& out) {
  std::string text;
  QM_JSON_TRY(Kind<std::string>::convert(value, text));
  out = api::role_from_text(text);
  return {};
}

}  // namespace qm::json
