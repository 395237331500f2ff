/*
 * Prepares typed text for request bodies: white space goes at both ends only, so " 12 34 " becomes
 * "12 34".
 */
#include "api/account/form.hpp"

#include "core/text/utf8.hpp"

namespace qm::api {

std::string trimmed(std::string_view typed) { return std::string(text::trim_whitespace(typed)); }

void insert_given_code(json::Object& body, const std::optional<Secret>& code) {
  if (!code) return;
  // Trimming comes before the empty test, so a code of spaces counts as none.
  std::string digits = trimmed(code->text);
  if (!digits.empty()) body.insert("code", std::move(digits));
}

}  // namespace qm::api
