#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "platform/credentials.hpp"

namespace qm::platform {

namespace {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Only these two attributes, with no schema name: a write then replaces whichever item carries
// them, so keyring tools and earlier writers never leave a second item beside ours.
AttributesPtr attributes_of(const CredentialName& name) {
  AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  // The table borrows the texts; it lives no longer than `name` in each call below.
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(name.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(name.account.c_str()));
  return table;
}

// No session bus, or nothing on it that provides the Secret Service (or it does not answer).
bool means_unavailable(const GError& error) {
  if (error.domain == G_IO_ERROR) return true;  // connecting to the bus failed
  if (error.domain != G_DBUS_ERROR) return false;
  switch (error.code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
      return true;
    default:
      return false;
  }
}

CredentialError error_from(ErrorPtr error, std::string_view without_reason) {
  if (!error) return {CredentialError::Kind::failed, std::string(without_reason)};
  return {means_unavailable(*error) ? CredentialError::Kind::unavailable : CredentialError::Kind::failed,
          error->message != nullptr ? error->message : std::string(without_reason)};
}

}  // namespace

std::expected<std::optional<std::string>, CredentialError> read_credential(const CredentialName& name) {
  const auto attributes = attributes_of(name);
  GError* raw_error = nullptr;
  ValuePtr value(secret_service_lookup_sync(nullptr, nullptr, attributes.get(), nullptr, &raw_error));
  if (raw_error != nullptr) return std::unexpected(error_from(ErrorPtr(raw_error), "the secret could not be read"));
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string secret(bytes, length);
  if (!is_utf8(secret)) {
    return std::unexpected(CredentialError{CredentialError::Kind::bad_secret, "the stored secret is not UTF-8 text"});
  }
  return secret;
}

std::expected<void, CredentialError> write_credential(const CredentialName& name, std::string_view secret) {
  if (auto fits = check_secret(secret); !fits) return std::unexpected(std::move(fits).error());
  const auto attributes = attributes_of(name);
  const ValuePtr value(secret_value_new(secret.empty() ? "" : secret.data(), static_cast<gssize>(secret.size()),
                                        "text/plain"));
  const auto label = credential_target(name);
  GError* raw_error = nullptr;
  const bool stored = secret_service_store_sync(nullptr, nullptr, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                label.c_str(), value.get(), nullptr, &raw_error);
  // A dismissed unlock prompt fails without an error.
  if (!stored) return std::unexpected(error_from(ErrorPtr(raw_error), "the keyring did not store the secret"));
  return {};
}

std::expected<void, CredentialError> delete_credential(const CredentialName& name) {
  const auto attributes = attributes_of(name);
  GError* raw_error = nullptr;
  // False without an error means that no item matched.
  secret_service_clear_sync(nullptr, nullptr, attributes.get(), nullptr, &raw_error);
  if (raw_error != nullptr) return std::unexpected(error_from(ErrorPtr(raw_error), "the secret could not be deleted"));
  return {};
}

}  // namespace qm::platform
