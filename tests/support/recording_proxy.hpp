#pragma once
// A small HTTP forward proxy on 127.0.0.1 for tests: takes plain-HTTP requests in absolute form,
// forwards them to their target and records which addresses went through it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

class RecordingProxy {
 public:
  // With credentials ("user:password"), a request without the matching Basic Proxy-Authorization
  // is answered 407 and not forwarded.
  explicit RecordingProxy(std::optional<std::string> credentials = std::nullopt);
  ~RecordingProxy();
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;

  int port() const;
  std::string url() const;  // "http://127.0.0.1:PORT"
  // The absolute addresses forwarded, in order of arrival.
  std::vector<std::string> forwarded() const;
  // Requests answered 407 for missing or wrong credentials.
  std::size_t refused() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qm::test
