/*
 * Checks a typed instance name and derives a folder id from one, both going by Unicode scalars
 * rather than bytes.
 */
#include "core/instances/instance_name.hpp"

#include <fmt/format.h>

#include "core/text/lower_case.hpp"
#include "core/text/utf8.hpp"

namespace qm::core {

namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::expected<std::string, CoreError> validate_instance_name(std::string_view name) {
  const auto trimmed = text::trim_whitespace(name);
  const auto length = text::count_scalars(trimmed);
  if (length < 1 || length > max_instance_name_chars) {
    return std::unexpected(
        err::InvalidSetting{fmt::format("instance name must be 1\u2013{} characters", max_instance_name_chars)});
  }
  return std::string(trimmed);
}

std::string instance_id_from_name(std::string_view name) {
  // Lower-cased first: a few non-ASCII capitals (the Kelvin sign, "İ") lower-case to ASCII letters.
  const std::string lower = text::unicode_lower(name);
  std::string id;
  bool in_gap = false;
  for (std::string_view rest = lower; !rest.empty();) {
    const auto scalar = text::front_scalar(rest);
    // When no scalar decodes, one byte is skipped as part of a gap, so the loop still advances.
    const std::size_t size = scalar ? scalar->bytes.size() : 1;
    if (size == 1 && is_ascii_alnum(rest.front())) {
      // The dash waits for the next kept character, so a gap at the end leaves none: "My Pack!! 2
      // " becomes "my-pack-2".
      if (in_gap && !id.empty()) id += '-';
      id += rest.front();
      in_gap = false;
    } else {
      in_gap = true;
    }
    rest.remove_prefix(size);
  }
  // The id is pure ASCII by now, so cutting by bytes cannot split a character.
  if (id.size() > max_derived_id_chars) id.resize(max_derived_id_chars);
  if (id.empty()) return "instance";
  return id;
}

}  // namespace qm::core
