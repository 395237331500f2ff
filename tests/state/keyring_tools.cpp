/*
 * Reaches the keyring by two routes, with "service" and "account" attributes to pick items. Lookup
 * and store put a secret-tool verb before those attributes and run the program as a child with all
 * three streams piped; counting and locking call libsecret synchronously in this process. A
 * child's failure shows only in the returned nullopt or false, while a libsecret error also fails
 * the running test through ADD_FAILURE.
 */
#include "tests/state/keyring_tools.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <vector>

#include "platform/process/process.hpp"

namespace qm::test {

namespace {

std::vector<std::string> attribute_args(const platform::CredentialName& name) {
  return {"service", name.service, "account", name.account};
}

platform::Command secret_tool(std::vector<std::string> args) {
  return platform::Command{.program = QM_SECRET_TOOL, .args = std::move(args), .in = platform::StreamMode::pipe,
                           .out = platform::StreamMode::pipe, .err = platform::StreamMode::pipe};
}

}  // namespace

std::optional<std::string> secret_tool_lookup(const platform::CredentialName& name) {
  auto args = attribute_args(name);
  args.insert(args.begin(), "lookup");
  auto output = platform::run_process(secret_tool(std::move(args)));
  if (!output || !output->status.success()) return std::nullopt;
  return output->out;
}

bool secret_tool_store(const platform::CredentialName& name, std::string_view bytes) {
  auto args = attribute_args(name);
  // The secret is not an argument: secret-tool reads it from stdin, so only the label and
  // attributes go here.
  args.insert(args.begin(), {"store", "--label=written by another program"});
  auto child = platform::start_process(secret_tool(std::move(args)));
  if (!child || !child->write_stdin(bytes)) return false;
  auto output = child->collect();
  return output && output->status.success();
}

std::size_t keyring_items(const platform::CredentialName& name) {
  // No destroy functions are given, so the table borrows the literals and the strings in name;
  // dropping it frees neither.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(name.service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(name.account.c_str()));
  GError* error = nullptr;
  // Without SECRET_SEARCH_ALL the search stops at one match, and duplicates would count as one.
  GList* items = secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attributes);
  if (error != nullptr) {
    ADD_FAILURE() << "searching the keyring failed: " << error->message;
    g_error_free(error);
    return 0;
  }
  const std::size_t count = g_list_length(items);
  g_list_free_full(items, g_object_unref);
  return count;
}

bool lock_default_collection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  // Skipped without a service, so the first error is still there to report below.
  SecretCollection* collection =
      service == nullptr ? nullptr
                         : secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                            nullptr, &error);
  gint locked = 0;
  if (collection != nullptr) {
    GList* objects = g_list_append(nullptr, collection);
    locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
  }
  if (service != nullptr) g_object_unref(service);
  if (error != nullptr) {
    ADD_FAILURE() << "locking the keyring failed: " << error->message;
    g_error_free(error);
  }
  // The lock call gives the number of objects locked, so 1 means success; a missing default
  // collection leaves 0 and gives false even without an error.
  return locked == 1;
}

}  // namespace qm::test
