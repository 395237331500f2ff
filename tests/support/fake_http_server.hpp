#pragma once
// A scripted HTTP server on 127.0.0.1 with an ephemeral port, running on its own threads until it
// is destroyed. It records every request and plays the answers a test gave per path; an unscripted
// path gets 404.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::test {

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string path;   // decoded, without the query
  std::string query;  // the raw text after "?", empty when there is none
  HeaderPairs headers;
  std::string body;
  int remote_port = 0;  // the client's side of the connection: equal ports mean a reused connection

  // The first header of that name (ASCII case ignored), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

// Writes the body bytes that begin at `offset` into `out` (as many as `out` holds).
using BodyGenerator = std::function<void(std::uint64_t offset, std::span<char> out)>;

struct Answer {
  int status = 200;
  HeaderPairs headers;  // a Content-Type here replaces application/octet-stream
  std::string body;
  BodyGenerator generate;           // when set, the body is `generated_size` bytes made on the fly
  std::uint64_t generated_size = 0;
  bool chunked = false;                    // Transfer-Encoding: chunked instead of Content-Length
  std::optional<std::uint64_t> cut_after;  // the connection is closed after this many body bytes
  std::chrono::milliseconds stall{0};      // the answer waits this long (cut short by shutdown)
  std::optional<std::uint64_t> stall_at;   // ... after its head and this many body bytes instead

  static Answer with_body(int status, std::string body);
  static Answer redirect(int status, std::string location);
  static Answer generated(std::uint64_t size, BodyGenerator generate);
};

class FakeHttpServer {
 public:
  FakeHttpServer();
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT"; another host name ("localhost") makes the same server look foreign.
  std::string base_url(std::string_view host = "127.0.0.1") const;
  std::string url(std::string_view path, std::string_view host = "127.0.0.1") const;

  // Every request for the path (query ignored) gets this answer.
  void answer(std::string path, Answer answer);
  // One answer per request in this order; the last one repeats.
  void answer_in_turn(std::string path, std::vector<Answer> answers);
  // The answer is made from the request (called on the server's threads).
  void answer_with(std::string path, std::function<Answer(const RecordedRequest&)> make);

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(std::string_view path) const;
  // Requests whose answer has not been written out yet, now and at the most.
  std::size_t in_flight() const;
  std::size_t peak_in_flight() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Settings of a data folder whose clients must not reach the loopback fakes through a proxy from
// the environment.
inline constexpr std::string_view direct_settings = R"({"proxyMode":"off"})";

// A port on 127.0.0.1 whose connection attempts never complete while this lives: it listens with
// a backlog that one connection of its own keeps full, so the kernel drops every further SYN.
class UnansweredPort {
 public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  std::string base_url() const;

 private:
  std::intptr_t listener_ = -1;
  std::intptr_t filler_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that refuses connections while this lives: a bound socket that never listens.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }
  std::string base_url() const;

 private:
  std::intptr_t socket_ = -1;
  int port_ = 0;
};

}  // namespace qm::test
