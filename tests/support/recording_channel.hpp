#pragma once
// An event channel that keeps every message it is given, open or closed as the test chooses.
#include <string>
#include <vector>

#include "core/events.hpp"

namespace qm::test {

class RecordingChannel final : public core::EventChannel {
 public:
  explicit RecordingChannel(bool open = true) : open_(open) {}
  bool send(std::string json) override {
    messages.push_back(std::move(json));
    return open_;
  }
  std::vector<std::string> messages;

 private:
  bool open_;
};

}  // namespace qm::test
