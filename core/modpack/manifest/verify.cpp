#include "core/modpack/manifest/verify.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>

#include "core/text/base64.hpp"
#include "core/modpack/manifest/rules.hpp"
#include "core/text/utf8.hpp"

namespace qm::core {

namespace {

std::unexpected<CoreError> rejected(std::string reason) {
  return std::unexpected(CoreError(err::ManifestRejected{std::move(reason)}));
}

const ManifestKey* key_named(std::span<const ManifestKey> keys, std::string_view key_id) {
  const auto found = std::find_if(keys.begin(), keys.end(),
                                  [key_id](const ManifestKey& key) { return manifest_key_id(key) == key_id; });
  return found == keys.end() ? nullptr : &*found;
}

// Decoding only: small-order points are curve points here and fail later as "bad signature".
// libsodium's is_valid_point refuses those too, so the check adds the identity, which decodes
// the point and asks only that it lie on the curve.
bool is_curve_point(const ManifestKey& key) {
  std::array<unsigned char, crypto_core_ed25519_BYTES> identity{1};
  std::array<unsigned char, crypto_core_ed25519_BYTES> sum{};
  return crypto_core_ed25519_add(sum.data(), key.data(), identity.data()) == 0;
}

// libsodium's verification is the strict one: S below the group order, neither R nor the key of
// small order, the key canonical, and the group equation checked without the cofactor.
bool signature_holds(std::string_view signature, std::string_view message, const ManifestKey& key) {
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key.data()) == 0;
}

std::expected<void, CoreError> check_file(const ManifestFile& file) {
  if (auto path = safe_relative_path(file.path); !path) return std::unexpected(std::move(path).error());
  if (!is_allowed_file_url(file.url)) return rejected(fmt::format("file URL must be https: {}", file.url));
  if (!is_sha256_hex(file.sha256)) return rejected(fmt::format("bad sha256 for {}", file.path));
  return {};
}

std::expected<void, CoreError> check_entries(const Manifest& manifest) {
  if (manifest.format != 1) {
    return rejected(fmt::format("format {} is not supported, update the launcher", manifest.format));
  }
  for (const ManifestFile& file : manifest.files) {
    if (auto checked = check_file(file); !checked) return checked;
  }
  if (const auto& server = manifest.server; server && (!is_valid_server_host(server->address) || server->port == 0)) {
    return rejected(fmt::format("bad server address {}:{}", server->address, server->port));
  }
  return {};
}

}  // namespace

std::expected<Manifest, CoreError> verify_manifest(std::string_view manifest_text, std::string_view signature,
                                                   std::string_view key_id, std::span<const ManifestKey> keys) {
  if (keys.empty()) {
    return std::unexpected(
        err::ManifestKeyMissing{"this build has no modpack signing key (QM_MANIFEST_PUBLIC_KEYS)"});
  }
  const ManifestKey* key = key_named(keys, key_id);
  if (!key) return std::unexpected(err::ManifestKeyMissing{fmt::format("unknown signing key {}", key_id)});
  if (sodium_init() < 0) return std::unexpected(err::TaskFailed{"the signature library could not start"});
  if (!is_curve_point(*key)) return rejected("pinned key is invalid");

  const auto bytes = decode_base64_strict(text::trim_whitespace(signature));
  if (!bytes || bytes->size() != crypto_sign_BYTES) return rejected("signature is not 64 bytes of base64");
  if (!signature_holds(*bytes, manifest_text, *key)) return rejected("bad signature");

  auto manifest = json::read<Manifest>(manifest_text);
  if (!manifest) return std::unexpected(err::Json{manifest.error().to_string()});
  if (auto checked = check_entries(*manifest); !checked) return std::unexpected(std::move(checked).error());
  return std::move(*manifest);
}

}  // namespace qm::core
