/*
 * Answers HTTP requests on the loopback address with scripted answers and records what was asked.
 * A request is counted as in flight, recorded, matched to a maker by its path, and then sent in
 * pieces that can stall or break off midway. One mutex guards the makers, the recorded requests
 * and the stop flag, while the in-flight counts are atomics. Two further types hold ports that
 * accept no connection: one leaves clients waiting, the other turns them away.
 */
#include "tests/support/fake_http_server.hpp"

#if !defined(_WIN32)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "tests/support/loopback_server.hpp"

namespace qm::test {

using namespace std::chrono_literals;

namespace {

constexpr std::size_t piece_size = 64 * 1024;

// Sockets held as integers, -1 for none (INVALID_SOCKET on Windows); httplib has brought in and
// started Winsock there.
using NativeSocket = decltype(::socket(AF_INET, SOCK_STREAM, 0));

NativeSocket native(std::intptr_t socket) { return static_cast<NativeSocket>(socket); }

std::intptr_t open_socket() { return static_cast<std::intptr_t>(::socket(AF_INET, SOCK_STREAM, 0)); }

void close_socket(std::intptr_t socket) {
#if defined(_WIN32)
  ::closesocket(native(socket));
#else
  ::close(native(socket));
#endif
}

template <typename Address>
bool bind_to(std::intptr_t socket, Address& address) {
  return ::bind(native(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "fake HTTP server: %s\n", what);
  std::abort();
}

// httplib adds the peer's address to the headers; those never came over the wire.
bool is_sent_header(std::string_view name) {
  return name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
         name != "LOCAL_PORT";
}

RecordedRequest record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  // The query is cut from the raw target: "/list?page=2" records "page=2". Without a question mark
  // it stays as it was initialised.
  if (auto q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
  for (const auto& [name, value] : req.headers) {
    if (is_sent_header(name)) r.headers.emplace_back(name, value);
  }
  r.body = req.body;
  r.remote_port = req.remote_port;
  return r;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  // With repeated headers the first one counts. A header that was sent empty gives empty text,
  // while an absent one gives no value.
  auto it = std::ranges::find_if(headers, [&](const auto& h) { return same_header_name(h.first, name); });
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

Answer Answer::with_body(int status, std::string body) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

Answer Answer::redirect(int status, std::string location) {
  Answer a;
  a.status = status;
  a.headers.emplace_back("Location", std::move(location));
  return a;
}

// The body is made piece by piece while sending, so a large one never has to be in memory whole.
// The generator must fill the entire span it is given for the offset.
Answer Answer::generated(std::uint64_t size, BodyGenerator generate) {
  Answer a;
  a.generate = std::move(generate);
  a.generated_size = size;
  return a;
}

namespace {

// A request counts as in flight until its last bytes are about to go out: a client that holds
// the whole answer never still finds its request counted.
class InFlight {
 public:
  explicit InFlight(std::atomic<std::size_t>& count) : count_(count) {}
  ~InFlight() { finish(); }
  void finish() {
    // Finishing happens explicitly and again in the destructor; only the first call may lower the
    // count, as an unsigned counter would wrap below zero.
    if (!finished_.exchange(true)) --count_;
  }

 private:
  std::atomic<std::size_t>& count_;
  std::atomic<bool> finished_{false};
};

}  // namespace

struct FakeHttpServer::State {
  using Maker = std::function<Answer(const RecordedRequest&)>;

  LoopbackServer server;

  mutable std::mutex mutex;
  std::condition_variable stopping_cv;
  bool stopping = false;
  // Keyed by path alone, so method and query play no part in the choice.
  std::map<std::string, Maker, std::less<>> makers;
  std::vector<RecordedRequest> requests;

  std::atomic<std::size_t> in_flight{0};
  std::atomic<std::size_t> peak{0};

  void handle(const httplib::Request& req, httplib::Response& res);
  Answer answer_for(const RecordedRequest& request);
  std::shared_ptr<InFlight> enter();
  void wait(std::chrono::milliseconds stall);
};

std::shared_ptr<InFlight> FakeHttpServer::State::enter() {
  std::size_t now = ++in_flight;
  std::size_t seen = peak.load();
  // Raises the peak without a lock. A failed exchange reloads seen: with now at 3 and seen at 2,
  // another thread storing 4 makes seen 4 and ends the loop, leaving the higher peak in place.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return std::make_shared<InFlight>(in_flight);
}

void FakeHttpServer::State::wait(std::chrono::milliseconds stall) {
  std::unique_lock lock(mutex);
  // The mutex is released while waiting, so other requests go on. The stop flag ends the wait
  // early, and a wait begun after stopping returns at once.
  stopping_cv.wait_for(lock, stall, [&] { return stopping; });
}

Answer FakeHttpServer::State::answer_for(const RecordedRequest& request) {
  // Copied under the lock but run outside it, so a slow maker does not hold up other requests and
  // one that calls back into this server does not deadlock.
  Maker maker;
  {
    std::lock_guard lock(mutex);
    // Recorded before the lookup, so requests to unknown paths, answered with 404, can be seen by
    // the tests as well.
    requests.push_back(request);
    if (auto it = makers.find(request.path); it != makers.end()) maker = it->second;
  }
  if (!maker) return Answer::with_body(404, "not found");
  return maker(request);
}

void FakeHttpServer::State::handle(const httplib::Request& req, httplib::Response& res) {
  auto flight = enter();
  Answer answer = answer_for(record(req));
  // Without an offset the stall comes before anything is sent, status and headers included; with
  // one it falls inside the body, in write_piece.
  if (answer.stall.count() > 0 && !answer.stall_at) wait(answer.stall);

  res.status = answer.status;
  std::string content_type = "application/octet-stream";
  for (const auto& [name, value] : answer.headers) {
    if (same_header_name(name, "Content-Type")) {
      content_type = value;
    } else {
      res.set_header(name, value);
    }
  }
  // Must be read before the body is moved into the generator below.
  std::uint64_t size = answer.generate ? answer.generated_size : answer.body.size();
  if (size == 0 && !answer.chunked) {
    flight->finish();
    res.set_content("", content_type);  // an empty provider would go out without any length
    return;
  }
  BodyGenerator fill = answer.generate;
  if (!fill) {
    fill = [body = std::move(answer.body)](std::uint64_t offset, std::span<char> out) {
      std::memcpy(out.data(), body.data() + offset, out.size());
    };
  }
  // With a size of 100 and cut_after 40, end is 40 and cut is true. A cut_after at or beyond the
  // size changes nothing.
  std::uint64_t end = std::min(size, answer.cut_after.value_or(size));
  bool cut = end < size;
  // A piece never crosses the stall offset, so one call starts exactly there and waits.
  std::uint64_t stall_at = answer.stall_at.value_or(end);
  // Shared because the writer is copied into httplib's callbacks; the exchange sets it to zero, so
  // the stall happens once.
  auto stall_left = std::make_shared<std::chrono::milliseconds>(answer.stall_at ? answer.stall : 0ms);
  // Writes the next piece; at the cut, fails so that httplib drops the connection.
  auto write_piece = [this, fill, end, cut, stall_at, stall_left, flight](std::uint64_t offset,
                                                                          httplib::DataSink& sink) {
    if (offset == stall_at && stall_left->count() > 0) wait(std::exchange(*stall_left, 0ms));
    // A chunked body needs done() to send its closing chunk; without it the client sees the body
    // as incomplete, which is what the cut relies on there.
    if (offset >= end) {
      flight->finish();
      if (cut) return false;
      sink.done();
      return true;
    }
    // For 200000 bytes with a stall at 70000, the pieces are 65536 and 4464 bytes, then comes the
    // wait, then 65536 and 64464.
    std::uint64_t piece_end = std::min(end, offset < stall_at ? stall_at : end);
    std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, piece_end - offset)), '\0');
    fill(offset, std::span<char>(piece.data(), piece.size()));
    if (offset + piece.size() >= end) flight->finish();
    return sink.write(piece.data(), piece.size());
  };
  if (answer.chunked) {
    res.set_chunked_content_provider(content_type, [write_piece](std::size_t offset, httplib::DataSink& sink) {
      return write_piece(offset, sink);
    });
  } else {
    // Announces the full size and not the cut one, so a client can tell that bytes are missing.
    res.set_content_provider(
        static_cast<std::size_t>(size), content_type,
        [write_piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          return write_piece(offset, sink);
        });
  }
}

FakeHttpServer::FakeHttpServer() : state_(std::make_unique<State>()) {
  // Holds a bare pointer to the state, which is valid because the destructor joins the server's
  // threads before the state is freed.
  auto handler = [state = state_.get()](const httplib::Request& req, httplib::Response& res) {
    state->handle(req, res);
  };
  state_->server.handle_every_method(handler);
  state_->server.start("fake HTTP server");
}

// The flag is set under the mutex so that a request about to wait cannot miss it. Waking the
// stalled requests has to come before the join, which would otherwise last as long as their
// stalls.
FakeHttpServer::~FakeHttpServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stopping_cv.notify_all();
  state_->server.stop_and_join();
}

int FakeHttpServer::port() const { return state_->server.port(); }

std::string FakeHttpServer::base_url(std::string_view host) const {
  return "http://" + std::string(host) + ":" + std::to_string(state_->server.port());
}

std::string FakeHttpServer::url(std::string_view path, std::string_view host) const {
  return base_url(host) + std::string(path);
}

void FakeHttpServer::answer(std::string path, Answer answer) {
  answer_with(std::move(path), [answer = std::move(answer)](const RecordedRequest&) { return answer; });
}

void FakeHttpServer::answer_in_turn(std::string path, std::vector<Answer> answers) {
  if (answers.empty()) give_up("answer_in_turn needs at least one answer");
  // Shared between copies, as the maker is copied for each request and a plain counter would start
  // again each time. With two answers, requests get the first, the second, and then the second
  // again for as long as they come.
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  answer_with(std::move(path), [answers = std::move(answers), next](const RecordedRequest&) {
    std::size_t i = std::min(next->fetch_add(1), answers.size() - 1);
    return answers[i];
  });
}

void FakeHttpServer::answer_with(std::string path, std::function<Answer(const RecordedRequest&)> make) {
  std::lock_guard lock(state_->mutex);
  // Replaces an earlier maker for the same path, so a test can change an answer while the server
  // runs.
  state_->makers[std::move(path)] = std::move(make);
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<RecordedRequest> FakeHttpServer::requests_to(std::string_view path) const {
  std::vector<RecordedRequest> out;
  // Works on the copy that requests() returns, so moving entries out leaves the record intact.
  for (auto& r : requests()) {
    if (r.path == path) out.push_back(std::move(r));
  }
  return out;
}

std::size_t FakeHttpServer::in_flight() const { return state_->in_flight.load(); }
std::size_t FakeHttpServer::peak_in_flight() const { return state_->peak.load(); }

// Port 0 in the zeroed address lets the system choose a free port, which getsockname reads back
// for the filler to connect to.
UnansweredPort::UnansweredPort() {
  listener_ = open_socket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || !bind_to(listener_, address) || ::listen(native(listener_), 0) != 0 ||
      ::getsockname(native(listener_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    give_up("the unanswered port cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Nothing ever accepts, so this connection stays in the queue and occupies it. Both sockets must
  // stay open for as long as the port is to remain full.
  filler_ = open_socket();
  if (filler_ < 0 || ::connect(native(filler_), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    give_up("the unanswered port cannot fill its backlog");
  }
}

UnansweredPort::~UnansweredPort() {
  if (filler_ >= 0) close_socket(filler_);
  if (listener_ >= 0) close_socket(listener_);
}

std::string UnansweredPort::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Bound but never listening, so connections are refused, while the held socket keeps the port from
// being given to another program.
RefusingPort::RefusingPort() {
  socket_ = open_socket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (socket_ < 0 || !bind_to(socket_, address) ||
      ::getsockname(native(socket_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    give_up("the refusing port cannot bind on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() {
  if (socket_ >= 0) close_socket(socket_);
}

std::string RefusingPort::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace qm::test
