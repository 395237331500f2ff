#pragma once
// Cuts a byte stream that arrives in pieces into lines.
#include <functional>
#include <string>
#include <string_view>

namespace qm::platform {

class LineSplitter {
 public:
  using Sink = std::function<void(std::string_view)>;

  // Hands each line completed by `bytes` to `sink` without its "\n" or "\r\n"; a part line waits
  // for the next piece.
  void feed(std::string_view bytes, const Sink& sink);
  // Hands over the part line left at the stream's end, if any.
  void finish(const Sink& sink);

 private:
  std::string pending_;
};

}  // namespace qm::platform
