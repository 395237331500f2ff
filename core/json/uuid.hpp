#pragma once
// A UUID read from any of its standard text forms and written in the canonical one.
#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qm::json {

class Uuid {
 public:
  Uuid() = default;
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  // 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in braces or behind "urn:uuid:" (the
  // prefix in any case); digits in either case. The error is the reason, for "UUID parsing failed".
  static std::expected<Uuid, std::string> parse(std::string_view text);

  // 36 lower-case characters, hyphenated in groups of 8, 4, 4, 4 and 12.
  std::string to_string() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace qm::json
