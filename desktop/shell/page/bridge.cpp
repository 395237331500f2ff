/*
 * Turns what the page posts into typed calls, and answers and channel messages into JSON text for
 * the page. Commands put answers into ReplyBox from any thread; its wake asks the window's thread
 * to flush. Outgoing then takes answers and messages, hands the messages over in limited batches,
 * and holds each answer until the messages counted before it have gone. ReplyBox guards its state
 * with a mutex, while Outgoing has no lock and belongs to one thread.
 */
#include "desktop/shell/page/bridge.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "core/json/json.hpp"
#include "core/text/utf8.hpp"

namespace qm::desktop::shell {

namespace {

// Puts the call operators of several lambdas into one overload set, from which std::visit picks by
// the answer's type.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

Refusal malformed(std::string_view detail) { return Refusal{fmt::format("malformed bridge message: {}", detail)}; }

// The script's one stand-in, replaced by the secret before the script is injected.
constexpr std::string_view secret_stand_in = "\"@CALL_SECRET@\"";

}  // namespace

bool is_app_origin(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const auto rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<std::string> make_call_secret() {
  std::array<unsigned char, call_secret_bytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  std::string hex;
  // Two digits for each byte, leading zero kept (5 gives "05"), so the length is always 64, as
  // is_call_secret expects.
  for (const unsigned char byte : bytes) hex += fmt::format("{:02x}", byte);
  // Clears the raw bytes in a way the compiler may not drop as a dead store.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return hex;
}

std::string bridge_script_with(std::string_view secret) {
  std::string script(bridge_script());
  const auto at = script.find(secret_stand_in);
  // The text searched for includes its quotes, so they are written anew around the secret. The
  // secret goes in unescaped, which suits hex digits.
  if (at != std::string::npos) script.replace(at, secret_stand_in.size(), fmt::format("\"{}\"", secret));
  return script;
}

bool is_call_secret(std::string_view given, std::string_view secret) {
  // The length is no secret: every secret has the same one.
  return !secret.empty() && given.size() == secret.size() &&
         CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

std::expected<PageCall, Refusal> read_bridge_call(std::string_view message, std::string_view secret) {
  // substr shortens itself to a brief message, which then fails the length comparison. Once this
  // passes, the message is at least as long as the secret, so the substr below cannot throw.
  if (!is_call_secret(message.substr(0, secret.size()), secret)) return std::unexpected(call_without_secret());
  return read_page_call(message.substr(secret.size()));
}

// All three elements must be strings, the arguments too: they are JSON text inside a JSON string
// and are passed on unparsed.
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

Refusal call_without_secret() { return Refusal{"the backend answers only the bridge of the window's top frame"}; }

Refusal unknown_window_operation(std::string_view operation) {
  return Refusal{fmt::format("unknown window operation {}", operation)};
}

Refusal window_operation_refused(std::string_view operation, std::string_view window) {
  return Refusal{fmt::format("window operation {} is not allowed for window {}", operation, window)};
}

// A result is spliced in as it stands, so Ok must hold valid JSON: Ok{"null"} gives {"ok":null}.
// Error and refusal texts are encoded first.
std::string answer_text(const Answer& answer) {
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

namespace {

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Appends the JSON text in ASCII, as ascii_json gives it.
void append_ascii_json(std::string& out, std::string_view json) {
  const auto escape = [&out](char32_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char text[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF], hex[unit & 0xF]};
    out.append(text, sizeof text);
  };
  std::string_view rest = json;
  while (!rest.empty()) {
    if (is_ascii(rest.front())) {
      const auto run = std::ranges::find_if_not(rest, is_ascii) - rest.begin();
      out.append(rest.substr(0, static_cast<std::size_t>(run)));
      rest.remove_prefix(static_cast<std::size_t>(run));
      continue;
    }
    const auto scalar = text::front_scalar(rest);
    // Only a malformed text gets here without a character; its byte goes as the replacement one.
    const char32_t value = scalar ? scalar->value : U'\uFFFD';
    if (value < 0x10000) {
      escape(value);
    } else {
      // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give d83d
      // and whose low ten bits give de00.
      escape(0xD800 + ((value - 0x10000) >> 10));
      escape(0xDC00 + ((value - 0x10000) & 0x3FF));
    }
    rest.remove_prefix(scalar ? scalar->bytes.size() : 1);
  }
}

}  // namespace

void DeliveryBatch::add(ChannelMessage message) {
  if (!messages.empty()) text += ',';
  text += '[';
  text += std::to_string(message.channel.value);
  text += ',';
  append_ascii_json(text, message.json);
  text += ']';
  // Counts the JSON before escaping, so text can grow longer than the byte limit suggests. The
  // message is moved only after its last use.
  bytes += message.json.size();
  messages.push_back(std::move(message));
}

std::string delivery_batch(std::span<const ChannelMessage> messages) {
  DeliveryBatch batch;
  for (const auto& message : messages) batch.add(message);
  batch.close();
  return std::move(batch.text);
}

std::string ascii_json(std::string json) {
  if (std::ranges::all_of(json, is_ascii)) return json;
  std::string out;
  out.reserve(json.size() + json.size() / 8);
  append_ascii_json(out, json);
  return out;
}

void ReplyBox::put(CallId call, Answer answer) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  waiting_.emplace_back(call, std::move(answer));
  // Only the first waiting answer wakes the window's thread; later ones go with the same take(),
  // which empties the box and so arms the next wake.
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

void Outgoing::flush(ReplyBox& replies, EventQueue& events, const DeliverMessages& deliver, const SendAnswer& send) {
  // Answers taken before the messages: every message queued before an answer is among those taken.
  auto answers = replies.take();
  auto taken = events.take();
  // Each answer is marked with the running total: after 10 earlier messages and 3 new ones it
  // waits until handed_ reaches 13.
  taken_ += taken.size();
  std::ranges::move(taken, std::back_inserter(messages_));
  for (auto& [call, answer] : answers) answers_.push_back({taken_, call, std::move(answer)});

  // While the page is busy this only writes on the next batch.
  for (fill_next(); !page_busy_ && !next_.messages.empty(); fill_next()) {
    // The exchange leaves a fresh batch whose text begins with "[" again, ready for fill_next.
    auto batch = std::exchange(next_, {});
    batch.close();
    handed_ += batch.messages.size();
    page_busy_ = deliver(batch);
  }
  // taken_ never falls, so the marks rise along the queue and looking at the front is enough.
  while (!answers_.empty() && answers_.front().after <= handed_) {
    auto held = std::move(answers_.front());
    answers_.pop_front();
    send(held.call, std::move(held.answer));
  }
}

void Outgoing::fill_next() {
  // An empty batch takes its first message whatever the size, or a message above the limit would
  // block the queue for good. Otherwise 1,000,000 bytes and a further 100,000 exceed 1,048,576, so
  // the message waits.
  while (!messages_.empty() && next_.messages.size() < limit_.messages &&
         (next_.messages.empty() || next_.bytes + messages_.front().json.size() <= limit_.bytes)) {
    next_.add(std::move(messages_.front()));
    messages_.pop_front();
  }
}

}  // namespace qm::desktop::shell
