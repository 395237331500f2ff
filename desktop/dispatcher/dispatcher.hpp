#pragma once
// Hands every call of the page to its command by name: the three commands answered at once run on
// the calling thread, every other one as a task of the worker pool; each call gets exactly one
// answer, whatever its command does.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "desktop/dispatcher/channel.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/args.hpp"
#include "desktop/dispatcher/task_pool.hpp"
#include "platform/system.hpp"

namespace qm::desktop {

class AppState;

// A command's result as JSON text ("null" for a command without a result).
struct Ok {
  std::string json;
  bool operator==(const Ok&) const = default;
};

// What the page receives: the result, the command's error object, or the shell's plain refusal.
using Answer = std::variant<Ok, CommandError, Refusal>;

// Called exactly once per call, from whichever thread finished it.
using Reply = std::move_only_function<void(Answer)>;

struct Invocation {
  std::string name;
  Payload payload;
  Reply reply;
};

// What the shell hands the commands besides the page's arguments; it outlives every call.
struct CommandEnv {
  std::shared_ptr<AppState> state;  // null only for a table whose commands need none
  platform::Platform platform;      // the platform the build targets
};

// Everything a command's handler sees of one call.
struct Call {
  const CommandEnv& env;
  const CallArguments& args;
  const std::shared_ptr<EventQueue>& events;  // where its "onEvent" channels queue their messages
};

enum class Runs : std::uint8_t { at_once, on_pool };

struct Command {
  std::string_view name;
  Runs runs = Runs::on_pool;
  bool takes_events = false;  // reads the "onEvent" channel
  // Reads the arguments (a refusal stops there), runs the command function, gives the answer.
  std::function<Answer(const Call&)> handle;
};

// Names are matched byte for byte, without trimming or case folding.
class CommandTable {
 public:
  // A later command of a repeated name is dropped: the first one wins.
  explicit CommandTable(std::vector<Command> commands);
  // The index points into the commands, so a table moves but is never copied.
  CommandTable(CommandTable&&) = default;
  CommandTable& operator=(CommandTable&&) = default;
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  const Command* find(std::string_view name) const;
  std::size_t size() const { return by_name_.size(); }

 private:
  std::vector<Command> commands_;
  std::unordered_map<std::string_view, const Command*> by_name_;
};

// Every command built so far; the rest are refused as unknown until they are added.
CommandTable built_commands();

class Dispatcher {
 public:
  Dispatcher(CommandTable table, CommandEnv env, TaskPool& pool, std::shared_ptr<EventQueue> events);

  // True when the name is known and the call went to its command, which answers through the reply
  // (before returning for a command answered at once). False for an unknown name, leaving the call
  // untouched and unanswered for the shell to refuse.
  bool dispatch_command(Invocation& call);

  // As the shell calls it: an unknown name is answered with "Command {} not found".
  void invoke(Invocation call);

 private:
  struct Shared {
    CommandTable table;
    CommandEnv env;
    std::shared_ptr<EventQueue> events;
  };
  // Held by every queued task too, so a task may outlive the dispatcher that started it.
  std::shared_ptr<const Shared> shared_;
  TaskPool& pool_;
};

}  // namespace qm::desktop
