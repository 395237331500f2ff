#pragma once
// The page's side of the conversation, without the webview: what the page posts, how answers and
// channel messages are written back to it, and the outbox that keeps every answer after its
// command's last message.
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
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

// The text of bridge.js, embedded at build time.
std::string_view bridge_script();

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

// The shell's own refusals.
Refusal caller_refused();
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
