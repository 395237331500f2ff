#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/process/child_io.hpp"
#include "platform/linux/handles.hpp"

namespace qm::platform {

namespace {

ProcessError step_error(ProcessError::Step step, int code) {
  return {step, std::error_code(code, std::system_category())};
}

}  // namespace

// Both streams are polled together, so neither pipe fills while the other is waited on.
std::expected<void, ProcessError> read_to_end(Child::Handles& handles, const ChunkSink& sink) {
  // As large as the pipes, so that one read takes all that waits in one; left unfilled, as each
  // read writes what it hands on.
  constexpr std::size_t buffer_size = 1 << 20;
  const auto buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  while (handles.out >= 0 || handles.err >= 0) {
    std::array<pollfd, 2> polled{};
    std::array<int*, 2> owner{};
    std::array<OutputStream, 2> stream{};
    nfds_t count = 0;
    for (auto [fd, which] : {std::pair{&handles.out, OutputStream::out},
                             std::pair{&handles.err, OutputStream::err}}) {
      if (*fd < 0) continue;
      polled[count] = {*fd, POLLIN, 0};
      owner[count] = fd;
      stream[count] = which;
      ++count;
    }
    if (::poll(polled.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(step_error(ProcessError::Step::read, errno));
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (polled[i].revents == 0) continue;
      const ssize_t got = ::read(polled[i].fd, buffer.get(), buffer_size);
      if (got > 0) {
        sink(stream[i], std::string_view(buffer.get(), static_cast<std::size_t>(got)));
      } else if (got == 0) {
        close_fd(*owner[i]);
      } else if (errno != EINTR && errno != EAGAIN) {
        return std::unexpected(step_error(ProcessError::Step::read, errno));
      }
    }
  }
  return {};
}

std::expected<ExitStatus, ProcessError> wait_for_exit(Child::Handles& handles) {
  if (handles.pid < 0) return std::unexpected(step_error(ProcessError::Step::wait, ECHILD));
  int status = 0;
  while (::waitpid(handles.pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    const int reason = errno;
    handles.pid = -1;
    return std::unexpected(step_error(ProcessError::Step::wait, reason));
  }
  handles.pid = -1;
  if (WIFEXITED(status)) return ExitStatus{WEXITSTATUS(status), std::nullopt};
  if (WIFSIGNALED(status)) return ExitStatus{std::nullopt, WTERMSIG(status)};
  return ExitStatus{};
}

namespace {

void reap_in_background(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread a child still running stays a zombie until the launcher ends; blocking
    // here instead could hang the caller for as long as the child lives.
    ::waitpid(pid, nullptr, WNOHANG);
  }
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE in this thread instead
// of raising SIGPIPE, which would end the launcher.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_);
  }
  ~SigpipeHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  // Takes back the SIGPIPE that an EPIPE write raised, unless one was already waiting before.
  void discard_raised() {
    if (was_pending_) return;
    const timespec no_wait{};
    while (::sigtimedwait(&sigpipe_, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t sigpipe_;
  sigset_t previous_;
  bool was_pending_ = false;
};

}  // namespace

std::expected<void, ProcessError> Child::write_stdin(std::string_view bytes) {
  if (!handles_ || handles_->in < 0) {
    return std::unexpected(step_error(ProcessError::Step::write, EBADF));
  }
  SigpipeHeld held;
  while (!bytes.empty()) {
    const ssize_t written = ::write(handles_->in, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    const int reason = errno;
    if (reason == EPIPE) held.discard_raised();
    return std::unexpected(step_error(ProcessError::Step::write, reason));
  }
  return {};
}

void Child::close_stdin() {
  if (handles_) close_fd(handles_->in);
}

void Child::release() {
  if (!handles_) return;
  close_fd(handles_->in);
  close_fd(handles_->out);
  close_fd(handles_->err);
  if (handles_->pid > 0) reap_in_background(handles_->pid);
  handles_->pid = -1;
}

std::string exit_text(const ExitStatus& status) {
  if (status.code) return "exit code " + std::to_string(*status.code);
  if (status.signal) {
    const char* description = ::sigdescr_np(*status.signal);
    std::string text = "killed by signal " + std::to_string(*status.signal);
    if (description != nullptr) text += std::string(" (") + description + ")";
    return text;
  }
  return "ended without an exit code";
}

}  // namespace qm::platform
