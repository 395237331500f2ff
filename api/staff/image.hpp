#pragma once
// The staff image upload: the checks an image passes before it is sent, and the upload itself.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "api/client/upload.hpp"

namespace qm::api {

enum class ImageType : std::uint8_t { png, jpeg, webp, gif };

// "image/png", "image/jpeg", "image/webp" or "image/gif".
std::string_view content_type(ImageType type);

// The type named by the first bytes only; nothing checks that the rest is a valid image.
std::optional<ImageType> sniff_image_type(std::string_view bytes);

// 5 MiB; an image of exactly this size is accepted.
inline constexpr std::size_t max_image_bytes = 5'242'880;

// Why an image is refused before anything is sent; code and message reach the UI as they are.
struct ImageRefusal {
  std::string_view code;
  std::string_view message;
};
inline constexpr ImageRefusal image_too_large{"too_large", "image is larger than 5 MiB"};
inline constexpr ImageRefusal not_an_image{"not_image", "not a PNG, JPEG, WebP or GIF image"};

// The size first, then the type.
std::expected<ImageType, ImageRefusal> check_image(std::string_view bytes);

// POST "/admin/uploads" with the bytes unchanged and the type as Content-Type.
ApiResult<Upload> staff_upload_image(ApiClient& client, std::string bytes, ImageType type);

}  // namespace qm::api
