#pragma once
// What each standard placeholder of an argument stands for in one offline start.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/launch/command_line/command_line.hpp"
#include "core/launch/command_line/placeholders.hpp"
#include "core/fs.hpp"

namespace qm::core {

// An offline session carries no secret: the game only needs some text where a token goes.
inline constexpr std::string_view offline_access_token = "0";
// An account without a Microsoft sign-in; "msa" would have newer games try Microsoft's services
// with the placeholder token.
inline constexpr std::string_view offline_user_type = "legacy";


// "host:port", an IPv6 host in brackets, as the game reads a server address.
std::string server_address(const QuickPlayServer& server);

// Every placeholder the start can fill. The quick-play world, realm and log path have no value:
// this launcher never starts those, so an argument naming them is left out.
PlaceholderValues launch_placeholders(const CommandLineInputs& inputs,
                                      const std::filesystem::path& natives_dir, std::string classpath);

}  // namespace qm::core
