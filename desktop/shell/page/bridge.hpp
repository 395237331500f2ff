#pragma once
// The page's side of the conversation, without the webview: what the page posts, how answers and
// channel messages are written back to it, and the outbox that keeps every answer after its
// command's last message.
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/dispatcher/channel.hpp"
#include "desktop/dispatcher/dispatcher.hpp"

namespace qm::desktop::shell {

inline constexpr std::string_view app_scheme = "quillmarsh";
inline constexpr std::string_view app_origin = "quillmarsh://localhost";
// The message handler's name, window.webkit.messageHandlers.quillmarsh in the page.
inline constexpr std::string_view message_handler = "quillmarsh";
// POSTs below this path carry a command's raw bytes: /__invoke/<command>.
inline constexpr std::string_view bytes_call_path = "/__invoke/";
// The request header in which a raw-bytes call carries the secret.
inline constexpr std::string_view secret_header = "X-Quillmarsh-Secret";
// The secret's random bytes, written as twice as many lower-case hex digits.
inline constexpr std::size_t call_secret_bytes = 32;

// The text of bridge.js, embedded at build time.
std::string_view bridge_script();

// Made at start-up from the system's random source; none when it gives no random bytes.
std::optional<std::string> make_call_secret();

// The bridge script holding the secret. WebKit shows the message handler to every frame of the
// page, so the secret, which only the top frame's bridge holds, is what tells its calls apart.
std::string bridge_script_with(std::string_view secret);

// Compared in constant time, so that the answer's timing tells a guesser nothing.
bool is_call_secret(std::string_view given, std::string_view secret);

// Scheme "quillmarsh", host "localhost", no port or user; what follows is free.
bool is_app_origin(std::string_view uri);

enum class CallKind : std::uint8_t { invoke, window };

struct PageCall {
  CallKind kind = CallKind::invoke;
  std::string name;  // the command or the window operation
  std::string args;  // the arguments as JSON text
};

// The handler's message: the JSON array [kind, name, arguments JSON].
std::expected<PageCall, Refusal> read_page_call(std::string_view message);
// What the bridge posts: the secret, then at once the page call's JSON array.
std::expected<PageCall, Refusal> read_bridge_call(std::string_view message, std::string_view secret);

// The shell's own refusals.
Refusal caller_refused();
Refusal call_without_secret();
Refusal unknown_window_operation(std::string_view operation);
Refusal window_operation_refused(std::string_view operation, std::string_view window);

// {"ok": result}, {"err": {"code", "message"}} or {"err": "refusal text"}.
std::string answer_text(const Answer& answer);

// The script that hands these channel messages to the page, in order.
std::string delivery_script(std::span<const ChannelMessage> messages);

using CallId = std::uint64_t;

// Answers that commands hand back from any thread, waiting for the window's thread.
class ReplyBox {
 public:
  // Asks the window's thread to flush; called with the box locked, so never after close().
  using Wake = std::function<void()>;
  explicit ReplyBox(Wake wake) : wake_(std::move(wake)) {}

  void put(CallId call, Answer answer);
  std::vector<std::pair<CallId, Answer>> take();
  // Drops whatever is waiting and every later answer: the window has gone.
  void close();

 private:
  std::mutex mutex_;
  std::vector<std::pair<CallId, Answer>> waiting_;
  Wake wake_;
  bool closed_ = false;
};

using DeliverMessages = std::function<void(std::span<const ChannelMessage>)>;
using SendAnswer = std::function<void(CallId, Answer)>;

// Answers taken before the messages, so that every message a command queued before answering is
// delivered ahead of that answer; order across channels is the queue's.
void flush(ReplyBox& replies, EventQueue& events, const DeliverMessages& deliver, const SendAnswer& send);

}  // namespace qm::desktop::shell
