#pragma once
// Looks at the test's private keyring from outside the code under test: through secret-tool, the
// Secret Service's own command-line client, and through libsecret for what secret-tool cannot do.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials.hpp"

namespace qm::test {

// The secret that secret-tool finds under the name's attributes; nullopt when it finds none.
std::optional<std::string> secret_tool_lookup(const platform::CredentialName& name);
// Stores the bytes under the name's attributes as another program would; false on failure.
bool secret_tool_store(const platform::CredentialName& name, std::string_view bytes);

// Items in the keyring that carry the name's attributes, whoever wrote them.
std::size_t keyring_items(const platform::CredentialName& name);
// Locks the default collection, as a screen lock does; false on failure.
bool lock_default_collection();

}  // namespace qm::test
