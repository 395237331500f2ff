/*
 * Adds a sink to the log that copies each record it gets into a list, which tests read back as
 * snapshots. The recorder is shared with the log, and its mutex guards the list between logging
 * and reading.
 */
#include "tests/support/log_capture.hpp"

#include <algorithm>

namespace qm::test {

// The first field wins when a name occurs twice.
std::optional<std::string> CapturedEvent::field(std::string_view name) const {
  auto it = std::ranges::find(fields, name, &qm::log::Field::name);
  if (it == fields.end()) return std::nullopt;
  return it->value;
}

class LogCapture::Recorder final : public qm::log::Sink {
 public:
  void write(const qm::log::Record& record) override {
    std::lock_guard lock(mutex);
    // Makes owned copies, so events stay readable after the logging call has returned.
    events.push_back({record.level, std::string(record.target), std::string(record.message),
                      {record.fields.begin(), record.fields.end()}});
  }

  mutable std::mutex mutex;
  std::vector<CapturedEvent> events;
};

LogCapture::LogCapture(qm::log::Filter filter)
    : recorder_(std::make_shared<Recorder>()), handle_(qm::log::add_sink(recorder_, std::move(filter))) {}

std::vector<CapturedEvent> LogCapture::events() const {
  std::lock_guard lock(recorder_->mutex);
  return recorder_->events;
}

std::vector<CapturedEvent> LogCapture::with_message(std::string_view message,
                                                    std::optional<qm::log::Level> level) const {
  std::vector<CapturedEvent> out;
  // Filters a copy, so the mutex is not held here.
  for (auto& e : events()) {
    if (e.message == message && (!level || e.level == *level)) out.push_back(e);
  }
  return out;
}

}  // namespace qm::test
