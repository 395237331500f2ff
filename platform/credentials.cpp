/*
 * Holds the checks on credential text that need no store. One decoder, utf16_units, both validates
 * UTF-8 and counts its UTF-16 length, so is_utf8 and check_secret cannot disagree on what is
 * valid.
 */
#include "platform/credentials.hpp"

#include <string>

namespace qm::platform {

namespace {

// UTF-16 code units of strict UTF-8 text, or nullopt when the text is not such UTF-8.
std::optional<std::size_t> utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      // 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and F5
      // upward would pass U+10FFFF or is no lead at all.
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return std::nullopt;
      // E2 82 AC builds up as 0x2, then 0x82, then 0x20AC.
      code = (code << 6) | (next & 0x3Fu);
    }
    // Two-byte forms need no test, as a lead of C2 already starts at 0x80.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return std::nullopt;
    // Above U+FFFF a surrogate pair is needed, so "a" and U+1F600 together count 3.
    units += code >= 0x10000 ? 2 : 1;
    i += length;
  }
  return units;
}

}  // namespace

bool is_utf8(std::string_view text) { return utf16_units(text).has_value(); }

std::string credential_target(const CredentialName& name) { return name.account + "." + name.service; }

std::expected<void, CredentialError> check_secret(std::string_view secret) {
  const auto units = utf16_units(secret);
  if (!units) {
    return std::unexpected(CredentialError{CredentialError::Kind::bad_secret, "the secret is not valid UTF-8"});
  }
  if (*units > max_secret_utf16_units) {
    return std::unexpected(CredentialError{
        CredentialError::Kind::bad_secret,
        "the secret is " + std::to_string(*units) + " UTF-16 code units long; the credential store holds at most " +
            std::to_string(max_secret_utf16_units)});
  }
  return {};
}

}  // namespace qm::platform
