#pragma once
// Texts made safe for API paths and queries.
#include <string>
#include <string_view>

namespace qm::api {

// Percent-encodes every byte but A-Z, a-z, 0-9 and "-", ".", "_", "~" as "%XX" (upper-case hex);
// nothing becomes "+".
std::string encode_query_value(std::string_view text);

// The slug filters keep only their characters and drop every other one; the result may be empty.
// Modpack slugs and versions: A-Z, a-z, 0-9, "+", "-", ".", "_".
std::string sanitize_path_segment(std::string_view text);
// Server slugs: "-", 0-9, a-z (capitals are dropped, not lowered).
std::string sanitize_server_slug(std::string_view text);
// Product slugs: "-", 0-9, A-Z, a-z.
std::string sanitize_product_slug(std::string_view text);

}  // namespace qm::api
