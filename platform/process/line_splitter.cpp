#include "platform/process/line_splitter.hpp"

namespace qm::platform {

namespace {

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

void LineSplitter::feed(std::string_view bytes, const Sink& sink) {
  feed_batch(bytes, [&sink](std::span<const std::string_view> lines) {
    for (const auto line : lines) sink(line);
  });
}

void LineSplitter::feed_batch(std::string_view bytes, const BatchSink& sink) {
  lines_.clear();
  // The first line ends a part line when one waits; it is completed in pending_, which therefore
  // keeps it until the sink has had the batch.
  bool completed_pending = false;
  std::size_t start = 0;
  for (auto end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
    const auto line = bytes.substr(start, end - start);
    if (!completed_pending && !pending_.empty()) {
      pending_.append(line);
      lines_.push_back(without_carriage_return(pending_));
      completed_pending = true;
    } else {
      lines_.push_back(without_carriage_return(line));
    }
    start = end + 1;
  }
  if (!lines_.empty()) sink(lines_);
  if (completed_pending) pending_.clear();
  pending_.append(bytes.substr(start));
}

void LineSplitter::finish(const Sink& sink) {
  if (pending_.empty()) return;
  sink(pending_);
  pending_.clear();
}

}  // namespace qm::platform
