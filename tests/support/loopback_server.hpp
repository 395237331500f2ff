#pragma once
// The httplib server under the fake servers: bound to 127.0.0.1 on an ephemeral port, its
// accept loop on its own thread. Only the support sources include this (it brings in httplib).
#include <httplib.h>

#include <string_view>
#include <thread>

namespace qm::test {

class LoopbackServer : public httplib::Server {
 public:
  LoopbackServer();

  // The handler serves every path with each method httplib routes.
  void handle_every_method(const Handler& handler);
  // Binds, then runs the accept loop until stop_and_join(); aborts the test binary when it cannot bind.
  void start(const char* who);
  void stop_and_join();
  int port() const { return port_; }

 private:
  std::thread thread_;
  int port_ = 0;
};

// Header names compare without regard to ASCII case.
bool same_header_name(std::string_view a, std::string_view b);

}  // namespace qm::test
