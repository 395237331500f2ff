#pragma once
// The application as the window builds it, without the window: the state with the data folder and
// service addresses given, every command the window offers, and one call through the dispatcher.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/services_file.hpp"
#include "qm/build_settings.hpp"

namespace qm::tools {

// The application context's package version, which the launcher version check and self-update compare.
inline constexpr std::string_view driver_package_version = build::package_version;

// The channel number the driver gives a command that reads "onEvent".
inline constexpr std::uint32_t driver_channel = 1;

struct DriverSetup {
  std::optional<std::filesystem::path> data_dir;  // none: the system's data folder
  desktop::ServiceOverrides services;
};

// Called with the channel messages of each drain of the queue, oldest first.
using EventPrinter = std::function<void(std::span<const desktop::ChannelMessage>)>;

// The argument object with "onEvent" added in front when it is an object without one; any other
// text is passed on unchanged, for the dispatcher to refuse as the window's call would be.
std::string with_event_channel(std::string args_json);

// Hands the call to the dispatcher as the window does and waits for its one answer, giving the
// channel messages to `on_event` as they are queued. A command that reads "onEvent" gets the driver's
// channel unless the arguments name one.
desktop::Answer invoke_once(const DriverSetup& setup, std::string command, desktop::Payload payload,
                            const EventPrinter& on_event);

}  // namespace qm::tools
