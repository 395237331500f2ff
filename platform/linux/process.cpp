/*
 * Starts a child process with posix_spawn. start_process checks the command, then records in
 * FileActions what the child does to its streams, descriptors and folder, and in SpawnAttributes
 * how its signals start. Arguments and environment are built last, as arrays of pointers into
 * local strings. The launcher's pipe ends pass to the returned Child, while OwnedFd closes the
 * child's ends here and, on an early return, whatever was opened so far.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/process/command_check.hpp"
#include "platform/linux/handles.hpp"

extern char** environ;

namespace qm::platform {

namespace {

ProcessError start_error(int code) {
  return {ProcessError::Step::start, std::error_code(code, std::system_category())};
}

// Owns one descriptor, with -1 for none. A move leaves -1 behind, so two objects never close the
// same number.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and end up with -1.
    if (this != &other) {
      close_fd(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~OwnedFd() { close_fd(fd_); }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// A descriptor numbered 0 to 2 would be overwritten while the child's streams are put in place.
std::expected<OwnedFd, int> above_standard_streams(OwnedFd fd) {
  if (fd.get() > 2) return fd;
  // The copy gets the lowest free number from 3 up, and the original closes with fd on return. If
  // 0 was free in the launcher, a pipe may come as 0 and 3: 0 moves to 4, and 3 stays.
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return std::unexpected(errno);
  return OwnedFd(moved);
}

// 1 << 20 is 1048576 bytes, or 1 MiB.
constexpr int pipe_bytes = 1 << 20;

struct Pipe {
  OwnedFd read;
  OwnedFd write;
};

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  // A chatty child then writes on while the launcher works through what it read; the system's
  // limit may refuse the size, and the default one serves too.
  ::fcntl(fds[0], F_SETPIPE_SZ, pipe_bytes);
  // Both ends have an owner before either is moved, so a failure below closes them both.
  OwnedFd read_end(fds[0]);
  OwnedFd write_end(fds[1]);
  auto read = above_standard_streams(std::move(read_end));
  if (!read) return std::unexpected(read.error());
  auto write = above_standard_streams(std::move(write_end));
  if (!write) return std::unexpected(write.error());
  return Pipe{std::move(*read), std::move(*write)};
}

// Holds the action list and the first error met while building it. Copying is deleted because two
// objects would destroy the same list; a list whose init failed is not destroyed at all.
class FileActions {
 public:
  FileActions() {
    status_ = ::posix_spawn_file_actions_init(&actions_);
    initialised_ = status_ == 0;
  }
  ~FileActions() {
    if (initialised_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  int status() const { return status_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

  // Keeps the first failure; later additions are skipped once one failed.
  void add(int result) {
    if (status_ == 0) status_ = result;
  }

 private:
  posix_spawn_file_actions_t actions_{};
  int status_ = 0;
  bool initialised_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    status_ = ::posix_spawnattr_init(&attributes_);
    initialised_ = status_ == 0;
  }
  ~SpawnAttributes() {
    if (initialised_) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  int status() const { return status_; }
  posix_spawnattr_t* get() { return &attributes_; }

  // The child starts with no blocked signal and SIGPIPE at its default, whatever the launcher uses.
  void reset_signals() {
    if (status_ != 0) return;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored SIGPIPE survives exec; the child would then see failed writes instead of ending
    // when its reader is gone.
    sigaddset(&defaults, SIGPIPE);
    status_ = ::posix_spawnattr_setsigmask(&attributes_, &none);
    if (status_ == 0) status_ = ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    // posix_spawn applies the mask and the default set only when these flags are set.
    if (status_ == 0) {
      status_ = ::posix_spawnattr_setflags(&attributes_,
                                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
  }

 private:
  posix_spawnattr_t attributes_{};
  int status_ = 0;
  bool initialised_ = false;
};

// Our end of one piped stream, and the child's end kept open until the child has started.
struct StreamEnds {
  OwnedFd ours;
  OwnedFd childs;
};

// Records how the child gets one standard stream and returns the pipe ends, if any. For null and
// inherit both ends stay at -1; inherit records nothing, so the child keeps the launcher's stream.
std::expected<StreamEnds, int> place_stream(FileActions& actions, int target, StreamMode mode) {
  const bool child_reads = target == STDIN_FILENO;
  if (mode == StreamMode::null) {
    actions.add(::posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null",
                                                    child_reads ? O_RDONLY : O_WRONLY, 0));
    return StreamEnds{};
  }
  if (mode == StreamMode::inherit) return StreamEnds{};
  auto pipe = make_pipe();
  if (!pipe) return std::unexpected(pipe.error());
  StreamEnds ends = child_reads ? StreamEnds{std::move(pipe->write), std::move(pipe->read)}
                                : StreamEnds{std::move(pipe->read), std::move(pipe->write)};
  // The pipe's own descriptors close at exec; the copy that dup2 puts on target does not, so the
  // child keeps just that one.
  actions.add(::posix_spawn_file_actions_adddup2(actions.get(), ends.childs.get(), target));
  return ends;
}

// The launcher's environment with the extra entries in place; of two extras with one name the
// later one counts.
std::vector<std::string> child_environment(const Command& command) {
  const auto& extra = command.extra_env;
  // The inner lambda keeps a view of the name, so the text behind it must outlive the search.
  const auto named = [](std::string_view name) {
    return [name](const auto& entry) { return entry.first == name; };
  };
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Launcher entries that an extra replaces are left out. PATH=/bin and LANG=C with extras
    // LANG=a and LANG=b give PATH=/bin and LANG=b.
    if (std::ranges::none_of(extra, named(text.substr(0, text.find('='))))) {
      entries.emplace_back(text);
    }
  }
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (std::none_of(std::next(it), extra.end(), named(it->first))) {
      entries.push_back(it->first + "=" + it->second);
    }
  }
  return entries;
}

// The pointers reach into texts, which must outlive them and not change: a growing vector moves
// its strings. The closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::expected<Child, ProcessError> start_process(const Command& command) {
  if (auto refused = check_command(command)) return std::unexpected(*refused);
  std::error_code error;
  // The child changes folder before it looks the program up, so a relative path is fixed here.
  const auto program = std::filesystem::absolute(command.program, error);
  if (error) return std::unexpected(ProcessError{ProcessError::Step::start, error});

  // The child runs the actions in the order they are added. The streams come first, because
  // closing everything from 3 up would take away the pipe ends that dup2 still needs.
  FileActions actions;
  if (actions.status() != 0) return std::unexpected(start_error(actions.status()));
  auto in = place_stream(actions, STDIN_FILENO, command.in);
  if (!in) return std::unexpected(start_error(in.error()));
  auto out = place_stream(actions, STDOUT_FILENO, command.out);
  if (!out) return std::unexpected(start_error(out.error()));
  auto err = place_stream(actions, STDERR_FILENO, command.err);
  if (!err) return std::unexpected(start_error(err.error()));
  // Descriptors that other code opened without close-on-exec stay out of the child as well.
  actions.add(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));
  if (command.working_dir) {
    actions.add(
        ::posix_spawn_file_actions_addchdir_np(actions.get(), command.working_dir->c_str()));
  }
  if (actions.status() != 0) return std::unexpected(start_error(actions.status()));

  SpawnAttributes attributes;
  attributes.reset_signals();
  if (attributes.status() != 0) return std::unexpected(start_error(attributes.status()));

  // argv[0] keeps the program as the caller wrote it, though the absolute path is what gets
  // started. PATH is not searched: a bare "tool" means that file in the launcher's current folder.
  std::vector<std::string> arg_texts{command.program.native()};
  arg_texts.insert(arg_texts.end(), command.args.begin(), command.args.end());
  auto env_texts = child_environment(command);
  const auto argv = pointers_to(arg_texts);
  const auto envp = pointers_to(env_texts);

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                    argv.data(), envp.data());
  // posix_spawn returns the error number itself, so errno is not read here.
  if (spawned != 0) return std::unexpected(start_error(spawned));
  // The child's ends close as this function returns. If the launcher kept a write end open,
  // reading that output would never reach its end.
  return Child(Child::Handles{pid, in->ours.release(), out->ours.release(), err->ours.release()});
}

}  // namespace qm::platform
