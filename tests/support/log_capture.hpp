#pragma once
// Captures log events while it lives, with their fields, so tests can assert on them.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.hpp"

namespace qm::test {

struct CapturedEvent {
  qm::log::Level level;
  std::string target;
  std::string message;
  std::vector<qm::log::Field> fields;

  // The value of a named field, or nullopt.
  std::optional<std::string> field(std::string_view name) const;
};

class LogCapture {
 public:
  explicit LogCapture(qm::log::Filter filter = qm::log::Filter::all());

  std::vector<CapturedEvent> events() const;
  // Events with this message (and, when given, this level).
  std::vector<CapturedEvent> with_message(std::string_view message,
                                          std::optional<qm::log::Level> level = {}) const;

 private:
  class Recorder;
  std::shared_ptr<Recorder> recorder_;
  qm::log::SinkHandle handle_;
};

}  // namespace qm::test
