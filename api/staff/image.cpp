/*
 * Recognises four image formats by their leading bytes, refuses oversized or unknown data, and
 * uploads bytes under a given type. The upload runs no check itself, so check_image has to come
 * first and its result supplies the type.
 */
#include "api/staff/image.hpp"

namespace qm::api {

namespace {

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

}  // namespace

std::string_view content_type(ImageType type) {
  switch (type) {
    case ImageType::png: return "image/png";
    case ImageType::jpeg: return "image/jpeg";
    case ImageType::webp: return "image/webp";
    case ImageType::gif: return "image/gif";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "image/png";
}

std::optional<ImageType> sniff_image_type(std::string_view bytes) {
  if (bytes.starts_with(png_signature)) return ImageType::png;
  if (bytes.starts_with("\xff\xd8\xff")) return ImageType::jpeg;
  // RIFF is a container other formats use too, so bytes 8 to 11 decide. The length test has to
  // come first, because substr throws when its start lies past the end.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ImageType::webp;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageType::gif;
  return std::nullopt;
}

std::expected<ImageType, ImageRefusal> check_image(std::string_view bytes) {
  if (bytes.size() > max_image_bytes) return std::unexpected(image_too_large);
  const auto type = sniff_image_type(bytes);
  if (!type) return std::unexpected(not_an_image);
  return *type;
}

ApiResult<Upload> staff_upload_image(ApiClient& client, std::string bytes, ImageType type) {
  return upload_bytes(client, "/admin/uploads", std::move(bytes), content_type(type));
}

}  // namespace qm::api
