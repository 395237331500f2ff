/*
 * Looks a call up by name, runs its command on the calling thread or as a pool task, and passes
 * the answer to the call's reply. Both routes go through the same two helpers: one turns refused
 * arguments and exceptions into answers, the other delivers the answer. The table, environment and
 * event queue sit in one shared block that queued tasks also hold.
 */
#include "desktop/dispatcher/dispatcher.hpp"

#include <exception>
#include <utility>

#include "core/log/log.hpp"
#include "desktop/commands/app/info.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view log_target = "quillmarsh_launcher_lib::dispatcher";

// A command that throws still answers, as a failed background task.
Answer thrown(std::string_view command, std::string_view what) {
  log::error(log_target, "command threw", {{"command", command}, {"error", what}});
  return command_error_from_core(core::err::TaskFailed{std::string(what)});
}

Answer run_command(const Command& command, std::string_view name, const Payload& payload,
                   const CommandEnv& env, const std::shared_ptr<EventQueue>& events) {
  try {
    auto args = CallArguments::of(name, payload);
    if (!args) return std::move(args).error();
    return command.handle(Call{env, *args, events});
  } catch (const std::exception& e) {
    return thrown(name, e.what());
  } catch (...) {
    return thrown(name, "unknown exception");
  }
}

void send(Reply& reply, Answer answer) {
  // A call without a reply still runs its command; only the answer is dropped. A reply that throws
  // is logged and not called again, and the exception stops here.
  if (!reply) return;
  try {
    reply(std::move(answer));
  } catch (...) {
    log::error(log_target, "reply handler threw", {});
  }
}

}  // namespace

CommandTable::CommandTable(std::vector<Command> commands) : commands_(std::move(commands)) {
  // The pointers stay valid because the vector is complete before indexing starts and is not
  // resized afterwards; moving the table hands over the same elements.
  for (const auto& command : commands_) by_name_.try_emplace(command.name, &command);
}

const Command* CommandTable::find(std::string_view name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

CommandTable built_commands() {
  std::vector<Command> commands;
  for (auto& command : info_commands()) commands.push_back(std::move(command));
  return CommandTable(std::move(commands));
}

Dispatcher::Dispatcher(CommandTable table, CommandEnv env, TaskPool& pool, std::shared_ptr<EventQueue> events)
    : shared_(std::make_shared<const Shared>(Shared{std::move(table), std::move(env), std::move(events)})),
      pool_(pool) {}

bool Dispatcher::dispatch_command(Invocation& call) {
  const Command* command = shared_->table.find(call.name);
  if (command == nullptr) return false;
  if (command->runs == Runs::at_once) {
    send(call.reply, run_command(*command, call.name, call.payload, shared_->env, shared_->events));
    return true;
  }
  // Shared, so that a pool that refuses the task leaves the call here to be answered.
  auto pending = std::make_shared<Invocation>(std::move(call));
  // The command pointer leads into the shared table, so the task keeps its own reference to that
  // block.
  const bool queued = pool_.submit([shared = shared_, command, pending] {
    send(pending->reply, run_command(*command, pending->name, pending->payload, shared->env, shared->events));
  });
  // A refused task is never run, so this reply cannot be a second one.
  if (!queued) {
    send(pending->reply,
         command_error_from_core(core::err::TaskFailed{"the launcher is shutting down"}));
  }
  return true;
}

void Dispatcher::invoke(Invocation call) {
  if (dispatch_command(call)) return;
  // The name is still readable here, since the call is moved from only after its name was found.
  send(call.reply, command_not_found(call.name));
}

}  // namespace qm::desktop
