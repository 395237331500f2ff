#pragma once
// Version documents for the launch tests: the real ones of the game maker and the loaders, and
// small made ones, with inputs for a start built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/version.hpp"
#include "core/launch/command_line/command_line.hpp"
#include "core/install/merge.hpp"
#include "core/json/json.hpp"
#include "core/loaders/loader_profile.hpp"
#include "tests/support/game_documents.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

inline std::string real_document(std::string_view relative) {
  return read_file(std::filesystem::path(QM_REAL_FIXTURES) / relative);
}

inline core::VersionDetails game_version(std::string_view id) {
  return read_or_fail<core::VersionDetails>(mojang_document(std::string(id) + ".json"));
}

inline core::LoaderLayer loader_layer(std::string_view relative) {
  auto profile = read_or_fail<core::LoaderProfile>(real_document(relative));
  return {std::move(profile.main_class), std::move(profile.arguments), std::move(profile.libraries),
          std::move(profile.logging)};
}

// A start of the player "Steve" with fixed folders: the command line only joins paths, it never
// touches them, so one set serves both platforms.
inline core::CommandLineInputs inputs_for(core::VersionDetails version, platform::Platform platform) {
  core::CommandLineInputs inputs;
  inputs.version = std::move(version);
  inputs.platform = std::move(platform);
  inputs.paths = {"/q/data", "/q/data/instances/one/minecraft", "/q/java/17/bin/java"};
  inputs.player = {"Steve", *json::Uuid::parse("b50ad385-829d-3141-a216-7e7d7539ba7f")};
  inputs.memory_mb = 4096;
  return inputs;
}

// A document with only what the command line reads, and the given argument lists.
inline core::VersionDetails made_version(std::vector<core::Argument> jvm, std::vector<core::Argument> game) {
  core::VersionDetails version;
  version.id = "1.99";
  version.main_class = "net.minecraft.client.main.Main";
  version.asset_index.id = "99";
  version.assets = "99";
  version.arguments = core::Arguments{std::move(game), std::move(jvm)};
  return version;
}

inline core::Argument when_feature(std::string feature, core::OneOrMany value) {
  return core::ConditionalArgument{{core::Rule{core::RuleAction::allow, std::nullopt,
                                               std::map<std::string, bool>{{std::move(feature), true}}}},
                                   std::move(value)};
}

inline core::Library plain_library(std::string name) {
  core::Library library;
  library.name = std::move(name);
  return library;
}

// The command line, or a test failure with the error's message.
inline core::GameCommandLine command_line_or_fail(const core::CommandLineInputs& inputs) {
  auto line = core::build_command_line(inputs);
  EXPECT_TRUE(line) << line.error().message();
  return line ? std::move(*line) : core::GameCommandLine{};
}

// The argument after `name`, or nullopt.
inline std::optional<std::string> value_after(const std::vector<std::string>& args, std::string_view name) {
  const auto at = std::ranges::find(args, name);
  if (at == args.end() || at + 1 == args.end()) return std::nullopt;
  return *(at + 1);
}

inline bool holds(const std::vector<std::string>& args, std::string_view text) {
  return std::ranges::find(args, text) != args.end();
}

// Entries of a classpath text.
inline std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

}  // namespace qm::test
