/*
 * Follows a started child to its end: close its stdin, read its output dry, then wait for the
 * exit. collect keeps the raw bytes, while the line functions cut them up with one LineSplitter
 * per stream, so part lines of the two never mix. A Child without handles, such as one moved from,
 * gets no_child_process.
 */
#include <utility>

#include "platform/process/child_io.hpp"
#include "platform/process/line_splitter.hpp"
#if defined(_WIN32)
#include "platform/windows/handles.hpp"
#else
#include "platform/linux/handles.hpp"
#endif

namespace qm::platform {

namespace {

ProcessError no_child() {
  return {ProcessError::Step::wait, std::make_error_code(std::errc::no_child_process)};
}

}  // namespace

Child::Child(Handles handles) : handles_(std::make_unique<Handles>(handles)) {}

Child::Child(Child&& other) noexcept = default;

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The child held so far must be let go before its handles are overwritten.
    release();
    handles_ = std::move(other.handles_);
  }
  return *this;
}

Child::~Child() { release(); }

std::expected<Output, ProcessError> Child::collect() {
  if (!handles_) return std::unexpected(no_child());
  // A child that reads its input to the end would otherwise wait for more while we wait for its
  // output.
  close_stdin();
  Output output;
  auto read = read_to_end(*handles_, [&](OutputStream stream, std::string_view chunk) {
    (stream == OutputStream::out ? output.out : output.err).append(chunk);
  });
  if (!read) return std::unexpected(read.error());
  // Waiting before reading could hang: a child blocked on a full pipe does not exit.
  auto status = wait_for_exit(*handles_);
  if (!status) return std::unexpected(status.error());
  output.status = *status;
  return output;
}

std::expected<ExitStatus, ProcessError> Child::stream_lines(const LineHandler& on_line) {
  return stream_line_batches([&on_line](OutputStream stream, std::span<const std::string_view> lines) {
    for (const auto line : lines) on_line(stream, line);
  });
}

std::expected<ExitStatus, ProcessError> Child::stream_line_batches(const LineBatchHandler& on_lines) {
  if (!handles_) return std::unexpected(no_child());
  close_stdin();
  LineSplitter out_lines;
  LineSplitter err_lines;
  auto read = read_to_end(*handles_, [&](OutputStream stream, std::string_view chunk) {
    (stream == OutputStream::out ? out_lines : err_lines)
        .feed_batch(chunk, [&](std::span<const std::string_view> lines) { on_lines(stream, lines); });
  });
  if (!read) return std::unexpected(read.error());
  // A last line without a newline is still in its splitter: of "a\nb", b is handed over here.
  for (auto [splitter, stream] : {std::pair{&out_lines, OutputStream::out}, std::pair{&err_lines, OutputStream::err}}) {
    splitter->finish([&](std::string_view line) { on_lines(stream, std::span(&line, 1)); });
  }
  return wait_for_exit(*handles_);
}

}  // namespace qm::platform
