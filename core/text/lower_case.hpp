#pragma once
// Unicode lower case, for sort keys of names shown to the user and for ids derived from them.
#include <string>
#include <string_view>

namespace qm::text {

// Every character mapped by the Unicode lower-case mapping ("İ" becomes "i" with U+0307 above);
// a malformed byte is kept as it is.
std::string unicode_lower(std::string_view text);

}  // namespace qm::text
