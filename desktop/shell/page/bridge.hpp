#pragma once
// The page's side of the conversation, without the webview: what the page posts, how answers and
// channel messages are written back to it, and the outbox that keeps every answer after its
// command's last message.
#include <cstdint>
#include <deque>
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

// The function body that hands a batch to the page, with the batch as its argument "batch".
inline constexpr std::string_view delivery_call = "return window.__quillmarshBridge.deliver(batch);";
// The batch's one JSON text, [[channel, message], ...] in order and in ASCII (see ascii_json): each
// message's JSON goes in as it is, and the page parses the whole once.
std::string delivery_batch(std::span<const ChannelMessage> messages);
// The same well-formed UTF-8 JSON text in ASCII, each other character as its \u escape: the engine
// keeps an ASCII text, and every string parsed from it, at one byte a character instead of two.
std::string ascii_json(std::string json);

// A batch for the page: its messages and their text, written as each goes in.
struct DeliveryBatch {
  std::vector<ChannelMessage> messages;
  std::string text = "[";  // the closing bracket goes on with close()
  std::size_t bytes = 0;   // of message JSON, against the batch's limit

  void add(ChannelMessage message);
  void close() { text += ']'; }
};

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

// Hands a batch to the page, which may take its text; true when the page works on it and will say
// when it is done.
using DeliverMessages = std::function<bool(DeliveryBatch&)>;
using SendAnswer = std::function<void(CallId, Answer)>;

// At most this much goes to the page at once, so that the page draws between batches.
struct BatchLimit {
  std::size_t messages = 4096;
  std::size_t bytes = 1 << 20;  // of message JSON; a longer message still goes, alone
};

// What waits on the window's thread for the page. One batch at a time is with the page, so a
// chatty game cannot pile up work that keeps it from drawing, and the next one is written while
// the page works on it, so that the page does not wait for that; every answer goes out after all
// the messages taken before it, so after every message its command queued before answering; order
// across channels is the queue's.
class Outgoing {
 public:
  explicit Outgoing(BatchLimit limit = {}) : limit_(limit) {}

  // Takes what the backend has queued, hands the page the next batch unless it has one, then
  // sends the answers that no waiting message has to precede.
  void flush(ReplyBox& replies, EventQueue& events, const DeliverMessages& deliver, const SendAnswer& send);
  // The page is done with its batch; the next flush hands it the following one.
  void delivered() { page_busy_ = false; }
  bool waiting() const { return !messages_.empty() || !next_.messages.empty() || !answers_.empty(); }

 private:
  struct HeldAnswer {
    std::uint64_t after;  // the number of messages handed over before it may go
    CallId call;
    Answer answer;
  };

  // Moves waiting messages into the next batch as far as its limits allow.
  void fill_next();

  BatchLimit limit_;
  std::deque<ChannelMessage> messages_;
  DeliveryBatch next_;  // taken from messages_, not yet closed
  std::deque<HeldAnswer> answers_;
  std::uint64_t taken_ = 0;   // messages taken from the queue so far
  std::uint64_t handed_ = 0;  // of them handed to the page (or dropped with the window)
  bool page_busy_ = false;
};

}  // namespace qm::desktop::shell
