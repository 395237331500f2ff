#include "tests/support/recording_proxy.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

#include "tests/support/loopback_server.hpp"

namespace qm::test {

namespace {

std::string base64(std::string_view text) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(text[i]) << 16 |
                 static_cast<unsigned char>(text[i + 1]) << 8 | static_cast<unsigned char>(text[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
  }
  if (std::size_t rest = text.size() - i; rest > 0) {
    unsigned n = static_cast<unsigned char>(text[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(text[i + 1]) << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Headers that belong to one connection (and those httplib adds itself), never forwarded.
bool is_hop_header(std::string_view name) {
  constexpr std::array<std::string_view, 14> hop{
      "Connection", "Proxy-Connection", "Keep-Alive", "Proxy-Authorization", "Proxy-Authenticate",
      "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Content-Length",
      "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};
  return std::ranges::any_of(hop, [&](std::string_view h) { return same_header_name(h, name); });
}

// "http://host:port" and "/path?query" of an absolute-form target.
std::optional<std::pair<std::string, std::string>> split_target(const std::string& target) {
  constexpr std::string_view scheme = "http://";
  if (!target.starts_with(scheme)) return std::nullopt;
  auto slash = target.find('/', scheme.size());
  if (slash == std::string::npos) return std::pair{target, std::string("/")};
  return std::pair{target.substr(0, slash), target.substr(slash)};
}

}  // namespace

struct RecordingProxy::State {
  LoopbackServer server;
  std::optional<std::string> expected_authorization;

  mutable std::mutex mutex;
  std::vector<std::string> forwarded;
  std::size_t refused = 0;

  void handle(const httplib::Request& req, httplib::Response& res);
};

void RecordingProxy::State::handle(const httplib::Request& req, httplib::Response& res) {
  if (expected_authorization && req.get_header_value("Proxy-Authorization") != *expected_authorization) {
    std::lock_guard lock(mutex);
    ++refused;
    res.status = 407;
    res.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
    return;
  }
  auto target = split_target(req.target);
  if (!target) {
    res.status = 400;
    return;
  }
  {
    std::lock_guard lock(mutex);
    forwarded.push_back(req.target);
  }
  httplib::Client upstream(target->first);
  upstream.set_decompress(false);
  httplib::Request out;
  out.method = req.method;
  out.path = target->second;
  out.body = req.body;
  for (const auto& [name, value] : req.headers) {
    if (!is_hop_header(name)) out.headers.emplace(name, value);
  }
  auto result = upstream.send(out);
  if (!result) {
    res.status = 502;
    return;
  }
  res.status = result->status;
  std::string content_type = "application/octet-stream";
  for (const auto& [name, value] : result->headers) {
    if (is_hop_header(name)) continue;
    if (same_header_name(name, "Content-Type")) {
      content_type = value;
    } else {
      res.set_header(name, value);
    }
  }
  // A provider keeps httplib from compressing the body a second time.
  auto body = std::make_shared<std::string>(std::move(result->body));
  res.set_content_provider(body->size(), content_type,
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, length);
                           });
}

RecordingProxy::RecordingProxy(std::optional<std::string> credentials)
    : state_(std::make_unique<State>()) {
  if (credentials) state_->expected_authorization = "Basic " + base64(*credentials);
  auto handler = [state = state_.get()](const httplib::Request& req, httplib::Response& res) {
    state->handle(req, res);
  };
  state_->server.handle_every_method(handler);
  state_->server.start("recording proxy");
}

RecordingProxy::~RecordingProxy() { state_->server.stop_and_join(); }

int RecordingProxy::port() const { return state_->server.port(); }

std::string RecordingProxy::url() const { return "http://127.0.0.1:" + std::to_string(state_->server.port()); }

std::vector<std::string> RecordingProxy::forwarded() const {
  std::lock_guard lock(state_->mutex);
  return state_->forwarded;
}

std::size_t RecordingProxy::refused() const {
  std::lock_guard lock(state_->mutex);
  return state_->refused;
}

}  // namespace qm::test
