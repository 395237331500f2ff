#pragma once
// Secrets kept for the current user by the system's credential store: Windows Credential Manager,
// or the Secret Service (GNOME Keyring, KWallet) on Linux.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qm::platform {

// Names one secret. Windows keeps it as the generic credential "<account>.<service>" with the user
// name <account>; the Secret Service as an item with the attributes "service" and "account".
struct CredentialName {
  std::string service;
  std::string account;
};

struct CredentialError {
  enum class Kind : std::uint8_t {
    unavailable,  // no store to talk to: no D-Bus session, no Secret Service, no logon session
    failed,       // the store answered and refused or failed (locked, access denied)
    bad_secret,   // a secret to write does not fit, or the stored one is not text
  };
  Kind kind;
  std::string message;  // never holds the secret
};

// The Windows limit of 2,560 bytes of UTF-16, applied everywhere so that a secret stored on one
// system would be stored on the other too.
inline constexpr std::size_t max_secret_utf16_units = 1280;

// "<account>.<service>": the Windows target name, and the label that keyring tools show.
std::string credential_target(const CredentialName& name);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text);

// Refuses a secret that is not UTF-8 or is longer than max_secret_utf16_units.
std::expected<void, CredentialError> check_secret(std::string_view secret);

// nullopt when nothing is stored under the name. A stored secret that is not text is bad_secret.
std::expected<std::optional<std::string>, CredentialError> read_credential(const CredentialName& name);

// Creates the credential or replaces the one stored, in one write; check_secret runs first.
std::expected<void, CredentialError> write_credential(const CredentialName& name, std::string_view secret);

// Deleting a credential that is not there succeeds.
std::expected<void, CredentialError> delete_credential(const CredentialName& name);

}  // namespace qm::platform
