/*
 * Turns argument lists into the final texts of a start in two stages. select_arguments and
 * split_argument_line first produce groups whose placeholders are still in place, and
 * fill_arguments then replaces them and drops what has no value. The conditional flag set in the
 * first stage decides how the second one drops a group. The built-in list of legacy_jvm_arguments
 * has the same form as a document's list, so it goes through select_arguments too.
 */
#include "core/launch/command_line/arguments.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

#include "core/game/rules.hpp"
#include "core/log/log.hpp"

namespace qm::core {

namespace {

constexpr std::string_view log_target = "qm_core::launch";

// The heap-dump name the game maker's launcher passes: Intel's Windows graphics drivers look for
// these program names on the command line to apply their profile for the game.
constexpr const char* windows_heap_dump_path =
    "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump";

std::vector<std::string> texts_of(const OneOrMany& value) {
  if (const auto* one = std::get_if<std::string>(&value)) return {*one};
  return std::get<std::vector<std::string>>(value);
}

// The operating system is the rule's sole condition; the parts left as nullopt ask for nothing.
Argument when_os(std::string os, OneOrMany value) {
  return ConditionalArgument{{Rule{RuleAction::allow, OsRule{std::move(os), std::nullopt}, std::nullopt}},
                             std::move(value)};
}

Argument when_arch(std::string arch, OneOrMany value) {
  return ConditionalArgument{{Rule{RuleAction::allow, OsRule{std::nullopt, std::move(arch)}, std::nullopt}},
                             std::move(value)};
}

// "-cp", "--username": a name that takes the next argument as its value.
bool names_option(std::string_view text) {
  // "-cp" passes, while "-Dname=value" already carries its value after the equals sign and
  // "${classpath}" does not start with a hyphen.
  return text.starts_with('-') && text.find('=') == std::string_view::npos;
}

void log_left_out(std::string_view text) {
  log::warn(log_target, "argument left out: a placeholder has no value", {{"argument", text}});
}

}  // namespace

std::vector<ArgumentGroup> select_arguments(std::span<const Argument> arguments,
                                            const platform::Platform& platform) {
  std::vector<ArgumentGroup> groups;
  for (const Argument& argument : arguments) {
    if (const auto* plain = std::get_if<std::string>(&argument)) {
      // An option and its value are two groups here when a document lists them as two plain
      // arguments; fill_arguments pairs them again by their order.
      groups.push_back({{*plain}, false});
      continue;
    }
    const auto& conditional = std::get<ConditionalArgument>(argument);
    if (!rules_allow(conditional.rules, platform)) continue;
    auto texts = texts_of(conditional.value);
    // An empty value list makes no group, because fill_arguments would take it for a dropped one
    // and forget the option name before it.
    if (!texts.empty()) groups.push_back({std::move(texts), true});
  }
  return groups;
}

std::vector<ArgumentGroup> split_argument_line(std::string_view line) {
  constexpr std::string_view blanks = " \t\r\n";
  std::vector<ArgumentGroup> groups;
  for (auto start = line.find_first_not_of(blanks); start != std::string_view::npos;
       start = line.find_first_not_of(blanks, start)) {
    // The last word has no blank after it, so the search gives npos and min turns that into the
    // line's end. For "--demo  x" the words are 0 to 6 and 8 to 9, and the search from 9 then
    // finds nothing and ends the loop.
    const auto end = std::min(line.find_first_of(blanks, start), line.size());
    groups.push_back({{std::string(line.substr(start, end - start))}, false});
    start = end;
  }
  return groups;
}

std::vector<Argument> legacy_jvm_arguments() {
  return {
      when_os("osx", std::vector<std::string>{"-XstartOnFirstThread"}),
      when_os("windows", std::string(windows_heap_dump_path)),
      when_arch("x86", std::string("-Xss1M")),
      std::string("-Djava.library.path=${natives_directory}"),
      std::string("-Dminecraft.launcher.brand=${launcher_name}"),
      std::string("-Dminecraft.launcher.version=${launcher_version}"),
      std::string("-cp"),
      std::string("${classpath}"),
  };
}

std::vector<std::string> fill_arguments(std::span<const ArgumentGroup> groups,
                                        const PlaceholderValues& values) {
  std::vector<std::string> filled;
  bool last_names_option = false;  // the last text kept is a plain option name
  for (const ArgumentGroup& group : groups) {
    // Texts are gathered here first, so nothing of a group reaches the result before each of its
    // placeholders has a value.
    std::vector<std::string> texts;
    for (const std::string& text : group.texts) {
      auto value = values.fill(text);
      if (!value) {
        log_left_out(text);
        texts.clear();
        break;
      }
      texts.push_back(std::move(*value));
    }
    if (texts.empty()) {
      // With "--name" and "${missing}" as plain groups, "--name" is already in the result when the
      // second comes out empty, so it is taken back. The flag is true only right after a group was
      // added, so back() has an element. A dropped conditional group leaves the option before it
      // alone.
      if (!group.conditional && last_names_option) {
        log_left_out(filled.back());
        filled.pop_back();
      }
      last_names_option = false;
      continue;
    }
    // A conditional group brings its own values, so it never counts as an option waiting for the
    // next argument.
    last_names_option = !group.conditional && names_option(group.texts.front());
    filled.insert(filled.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
  }
  return filled;
}

}  // namespace qm::core
