#pragma once
// Instance names as the user types them, and the folder id a new instance takes from its name.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace qm::core {

inline constexpr std::size_t max_instance_name_chars = 40;
inline constexpr std::size_t max_derived_id_chars = 48;

// The name without white space at either end, when that has 1 to 40 characters (not bytes);
// otherwise InvalidSetting "instance name must be 1–40 characters".
std::expected<std::string, CoreError> validate_instance_name(std::string_view name);

// A lower-case slug of the name: ASCII letters and digits kept, each run of anything else one "-"
// (none leading, trailing ones dropped), cut to 48 characters; "instance" when nothing is left.
std::string instance_id_from_name(std::string_view name);

}  // namespace qm::core
