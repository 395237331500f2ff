#pragma once
// Builds a table entry from a command function and the arguments it reads, in parameter order:
//
//   command("offline_uuid", Runs::at_once,
//           [](const CommandEnv&, const std::string& nickname) { return offline_uuid(nickname); },
//           arg<std::string>("nickname"));
//
// The function receives the shell's CommandEnv first, then one value per argument. It returns its
// result, a CommandResult<T> or a CommandResult<void>; the answer is the result's JSON form.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/json/json.hpp"
#include "desktop/dispatcher/dispatcher.hpp"

namespace qm::desktop {

template <class T>
struct Arg {
  std::string_view key;
};
template <class T>
struct OptionalArg {
  std::string_view key;
};
// The "onEvent" channel, given to the function as a core::EventChannel&.
struct EventsArg {
  std::string_view key = "onEvent";
};

template <class T>
constexpr Arg<T> arg(std::string_view key) {
  return {key};
}
// Absent and null both reach the function as std::nullopt.
template <class T>
constexpr OptionalArg<T> optional_arg(std::string_view key) {
  return {key};
}
constexpr EventsArg events_arg() { return {}; }
// The call's whole body, given to the function as a RawBody.
struct RawBodyArg {};
constexpr RawBodyArg raw_body_arg() { return {}; }

namespace detail {

template <class T>
std::expected<T, Refusal> read_arg(const Call& call, const Arg<T>& param) {
  return call.args.required<T>(param.key);
}

template <class T>
std::expected<std::optional<T>, Refusal> read_arg(const Call& call, const OptionalArg<T>& param) {
  return call.args.optional<T>(param.key);
}

inline std::expected<QueuedChannel, Refusal> read_arg(const Call& call, const EventsArg& param) {
  auto id = call.args.required<std::uint32_t>(param.key);
  if (!id) return std::unexpected(std::move(id).error());
  return QueuedChannel(ChannelId{*id}, call.events);
}

inline std::expected<RawBody, Refusal> read_arg(const Call& call, const RawBodyArg&) { return call.args.raw_body(); }

template <class T>
inline constexpr bool is_command_result = false;
template <class T>
inline constexpr bool is_command_result<CommandResult<T>> = true;

template <class R>
Answer answer_of(R&& result) {
  using Plain = std::remove_cvref_t<R>;
  if constexpr (is_command_result<Plain>) {
    if (!result) return std::forward<R>(result).error();
    if constexpr (std::is_void_v<typename Plain::value_type>) {
      return Ok{"null"};
    } else {
      return Ok{json::to_json(*result)};
    }
  } else {
    return Ok{json::to_json(result)};
  }
}

// Reads the argument at the index of the values read so far; runs the function once all are read.
template <class Fn, class Params, class... Values>
Answer read_then_run(const Call& call, const Fn& fn, const Params& params, Values&... values) {
  constexpr std::size_t next = sizeof...(Values);
  if constexpr (next == std::tuple_size_v<Params>) {
    return answer_of(fn(call.env, values...));
  } else {
    auto value = read_arg(call, std::get<next>(params));
    if (!value) return std::move(value).error();
    return read_then_run(call, fn, params, values..., *value);
  }
}

}  // namespace detail

template <class Fn, class... Params>
Command command(std::string_view name, Runs runs, Fn fn, Params... params) {
  constexpr bool takes_events = (std::is_same_v<Params, EventsArg> || ...);
  return Command{name, runs, takes_events,
                 [fn = std::move(fn), params = std::tuple<Params...>(params...)](const Call& call) {
                   return detail::read_then_run(call, fn, params);
                 }};
}

}  // namespace qm::desktop
