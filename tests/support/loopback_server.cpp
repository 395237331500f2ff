#include "tests/support/loopback_server.hpp"

#if !defined(_WIN32)
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qm::test {

LoopbackServer::LoopbackServer() {
  // More workers than any test runs transfers, so a limit on the client side is what shows.
  new_task_queue = [] { return new httplib::ThreadPool(64); };
  set_keep_alive_max_count(1000);
  // An idle pooled connection holds a worker until this runs out, and stop() waits for it.
  set_keep_alive_timeout(1);
  set_tcp_nodelay(true);  // head and body go out in separate writes
}

void LoopbackServer::handle_every_method(const Handler& handler) {
  Get(".*", handler);
  Post(".*", handler);
  Put(".*", handler);
  Patch(".*", handler);
  Delete(".*", handler);
  Options(".*", handler);
}

void LoopbackServer::start(const char* who) {
  port_ = bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    std::fprintf(stderr, "%s: no port on 127.0.0.1\n", who);
    std::abort();
  }
  // httplib listens with a backlog of 5: more simultaneous connects would wait for a SYN retry.
  ::listen(svr_sock_, SOMAXCONN);
  thread_ = std::thread([this] { listen_after_bind(); });
  // stop() is ignored until the accept loop runs, so wait for it.
  while (!is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop_and_join() {
  stop();
  if (thread_.joinable()) thread_.join();
}

bool same_header_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace qm::test
