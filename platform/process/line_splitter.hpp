#pragma once
// Cuts a byte stream that arrives in pieces into lines.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

class LineSplitter {
 public:
  using Sink = std::function<void(std::string_view)>;
  // The lines that one piece completed, in order; the views last until the sink returns.
  using BatchSink = std::function<void(std::span<const std::string_view>)>;

  // Hands each line completed by `bytes` to `sink` without its "\n" or "\r\n"; a part line waits
  // for the next piece.
  void feed(std::string_view bytes, const Sink& sink);
  // As feed, handing every line that `bytes` completed to `sink` at once (not at all for none).
  void feed_batch(std::string_view bytes, const BatchSink& sink);
  // Hands over the part line left at the stream's end, if any.
  void finish(const Sink& sink);

 private:
  std::string pending_;
  std::vector<std::string_view> lines_;  // kept between pieces for its room
};

}  // namespace qm::platform
