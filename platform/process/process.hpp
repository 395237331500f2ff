#pragma once
// Child processes: started by path with separate arguments (never through a shell), their piped
// output read to the end without deadlock, their exit collected.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qm::platform {

enum class StreamMode { inherit, pipe, null };
enum class OutputStream { out, err };

struct Command {
  std::filesystem::path program{};  // a relative path is taken from the launcher's working folder
  std::vector<std::string> args{};  // after the program; each reaches the child as one argument
  std::optional<std::filesystem::path> working_dir{};  // absent: the launcher's own
  // Added to the launcher's environment; a name already there takes the new value.
  std::vector<std::pair<std::string, std::string>> extra_env{};
  StreamMode in = StreamMode::inherit;
  StreamMode out = StreamMode::inherit;
  StreamMode err = StreamMode::inherit;
};

struct ProcessError {
  enum class Step { start, working_dir, write, read, wait };
  Step step;
  std::error_code error;

  // The step and the system's reason, as a message puts them after the program path.
  std::string text() const;
};

// How a child ended: an exit code, or on Linux the signal that killed it. Only code 0 is success.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;

  bool success() const { return code == 0; }
};

// "exit code 3", "killed by signal 9 (Killed)".
std::string exit_text(const ExitStatus& status);

struct Output {
  ExitStatus status;
  std::string out;  // empty unless the stream was piped
  std::string err;
};

// Called once per line, without its "\n" or "\r\n"; a last line without a line end comes too.
using LineHandler = std::function<void(OutputStream, std::string_view)>;
// Called with the lines that one read of a stream completed, as LineHandler has them one by one.
using LineBatchHandler = std::function<void(OutputStream, std::span<const std::string_view>)>;

// A started child. Dropping one that has not been collected closes our pipe ends (its writes to
// them then fail) and leaves it running; a background waiter reaps it when it ends.
class Child {
 public:
  struct Handles;  // the system's handles, defined by each implementation

  explicit Child(Handles handles);
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // Writes all of `bytes` to a piped standard input; a child that stopped reading gives an error
  // (never a SIGPIPE). The caller keeps the child's output flowing if it writes much.
  std::expected<void, ProcessError> write_stdin(std::string_view bytes);
  void close_stdin();

  // Reads every piped output stream to its end, then waits for the exit. Standard input is closed
  // first so a child reading it sees its end.
  std::expected<Output, ProcessError> collect();
  // As collect, handing over each line as it arrives, in order within each stream.
  std::expected<ExitStatus, ProcessError> stream_lines(const LineHandler& on_line);
  // As stream_lines, handing over the lines of each read together.
  std::expected<ExitStatus, ProcessError> stream_line_batches(const LineBatchHandler& on_lines);
  // Lets the child run on without waiting for it; it is reaped in the background.
  void release();

 private:
  std::unique_ptr<Handles> handles_;
};

std::expected<Child, ProcessError> start_process(const Command& command);

// start_process, then collect.
std::expected<Output, ProcessError> run_process(const Command& command);

}  // namespace qm::platform
