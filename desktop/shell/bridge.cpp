/*
 * Turns what the page posts into calls, and the backend's answers and channel messages into text
 * for the page. read_page_call yields a call or a refusal, and answer_text writes a refusal like
 * any other answer. Commands leave their answers in a ReplyBox, whose mutex guards the waiting
 * list and the closed flag; flush empties it, hands over the queued messages and sends the answers
 * last.
 */
#include "desktop/shell/bridge.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"
#include "core/json/writer.hpp"

namespace qm::desktop::shell {

namespace {

// Gathers the lambdas' call operators in one object for std::visit; an answer type that no lambda
// takes stops the build.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

Refusal malformed(std::string_view detail) { return Refusal{fmt::format("malformed bridge message: {}", detail)}; }

}  // namespace

bool is_app_origin(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const auto rest = uri.substr(app_origin.size());
  // What follows the prefix must end the host: "/index.html" passes, while ":80" or ".example"
  // would make it another origin and is refused.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::expected<PageCall, Refusal> read_page_call(std::string_view message) {
  auto parts = json::read<std::vector<std::string>>(message);
  if (!parts) return std::unexpected(malformed(parts.error().to_string()));
  if (parts->size() != 3) return std::unexpected(malformed("expected [kind, name, arguments]"));
  auto& kind = (*parts)[0];
  if (kind != "invoke" && kind != "window") return std::unexpected(malformed(fmt::format("unknown kind {}", kind)));
  return PageCall{kind == "invoke" ? CallKind::invoke : CallKind::window, std::move((*parts)[1]),
                  std::move((*parts)[2])};
}

Refusal caller_refused() { return Refusal{"the backend answers only window main on the application's own origin"}; }

Refusal unknown_window_operation(std::string_view operation) {
  return Refusal{fmt::format("unknown window operation {}", operation)};
}

Refusal window_operation_refused(std::string_view operation, std::string_view window) {
  return Refusal{fmt::format("window operation {} is not allowed for window {}", operation, window)};
}

std::string answer_text(const Answer& answer) {
  // ok.json goes in as it is and so must be JSON already; a refusal's plain text is quoted first.
  return std::visit(
      Overload{
          [](const Ok& ok) { return fmt::format(R"({{"ok":{}}})", ok.json); },
          [](const CommandError& error) {
            return fmt::format(R"({{"err":{}}})", json::to_json(command_error_to_json(error)));
          },
          [](const Refusal& refusal) { return fmt::format(R"({{"err":{}}})", json::to_json(refusal.text)); },
      },
      answer);
}

std::string delivery_script(std::span<const ChannelMessage> messages) {
  std::string script = "window.__quillmarshBridge.deliver([";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) script += ',';
    script += fmt::format("[{},", messages[i].channel.value);
    // The message's JSON is quoted again as a string within the script: {"a":1} on channel 7
    // becomes [7,"{\"a\":1}"].
    json::append_quoted(script, messages[i].json);
    script += ']';
  }
  return script + "]);";
}

void ReplyBox::put(CallId call, Answer answer) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  waiting_.emplace_back(call, std::move(answer));
  // Only the first answer of a batch wakes the window; later ones join it until take() empties the
  // list, after which the next put wakes again.
  if (waiting_.size() == 1) wake_();
}

std::vector<std::pair<CallId, Answer>> ReplyBox::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(waiting_, {});
}

void ReplyBox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  waiting_.clear();
}

void flush(ReplyBox& replies, EventQueue& events, const DeliverMessages& deliver, const SendAnswer& send) {
  auto answers = replies.take();
  std::vector<ChannelMessage> messages;
  events.drain([&](const ChannelMessage& message) { messages.push_back(message); });
  if (!messages.empty()) deliver(messages);
  for (auto& [call, answer] : answers) send(call, std::move(answer));
}

}  // namespace qm::desktop::shell
