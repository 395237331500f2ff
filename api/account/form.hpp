#pragma once
// What the account requests do to the texts a user typed: names, addresses and codes lose their
// Unicode white space at both ends, passwords go out exactly as typed.
#include <optional>
#include <string>
#include <string_view>

#include "api/account/secret.hpp"
#include "core/json/value.hpp"

namespace qm::api {

std::string trimmed(std::string_view typed);

// Adds "code" only when a code was given and is not blank.
void insert_given_code(json::Object& body, const std::optional<Secret>& code);

}  // namespace qm::api
