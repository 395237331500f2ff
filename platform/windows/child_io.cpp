/*
 * Moves bytes through a child's pipes with blocking calls, waits for its exit and words the
 * result. Output is read until the pipe breaks, which is how Windows reports that the last write
 * end has closed. The handles in Child::Handles are the shared state: closing one also nulls it,
 * and the null is what later calls test to see that a stream or the process is gone.
 */
#include <windows.h>

#include <array>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/process/child_io.hpp"
#include "platform/windows/handles.hpp"

namespace qm::platform {

namespace {

// Returns normally only at the pipe's end; that and a read failure both close the handle and leave
// it null.
std::expected<void, ProcessError> read_stream(HANDLE& handle, OutputStream which,
                                              const ChunkSink& sink, std::mutex& sink_lock) {
  std::array<char, 64 * 1024> buffer;
  while (true) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      // Saved first, since closing the handle may replace the thread's last error.
      const DWORD reason = ::GetLastError();
      close_handle(handle);
      if (reason == ERROR_BROKEN_PIPE) return {};
      return std::unexpected(ProcessError{ProcessError::Step::read,
                                          std::error_code(static_cast<int>(reason),
                                                          std::system_category())});
    }
    if (got == 0) continue;  // a zero-length write of the child
    // Taken after the read, so a thread blocked on a quiet pipe does not hold up the other one's
    // output.
    const std::lock_guard lock(sink_lock);
    sink(which, std::string_view(buffer.data(), got));
  }
}

}  // namespace

// Anonymous pipes cannot be waited on together, so standard error gets a reader thread of its own;
// the sink is called by one thread at a time.
std::expected<void, ProcessError> read_to_end(Child::Handles& handles, const ChunkSink& sink) {
  std::mutex sink_lock;
  // With at most one pipe there is nothing to read in parallel, so the calling thread does it.
  if (handles.out == nullptr || handles.err == nullptr) {
    if (handles.out != nullptr) return read_stream(handles.out, OutputStream::out, sink, sink_lock);
    if (handles.err != nullptr) return read_stream(handles.err, OutputStream::err, sink, sink_lock);
    return {};
  }
  std::expected<void, ProcessError> err_result;
  std::exception_ptr err_failure;
  std::thread err_reader;
  try {
    err_reader = std::thread([&] {
      try {
        err_result = read_stream(handles.err, OutputStream::err, sink, sink_lock);
      } catch (...) {
        // An exception leaving a thread's function would end the program, so it is carried to the
        // calling thread and rethrown after the join.
        err_failure = std::current_exception();
      }
    });
  } catch (const std::system_error& failure) {
    return std::unexpected(ProcessError{ProcessError::Step::read, failure.code()});
  }
  std::expected<void, ProcessError> out_result;
  try {
    out_result = read_stream(handles.out, OutputStream::out, sink, sink_lock);
  } catch (...) {
    // The reader uses this function's locals, and destroying a thread that is still joinable ends
    // the program.
    err_reader.join();
    throw;
  }
  err_reader.join();
  if (err_failure) std::rethrow_exception(err_failure);
  // When both streams failed, the error of standard output is the one reported.
  return out_result ? err_result : out_result;
}

std::expected<ExitStatus, ProcessError> wait_for_exit(Child::Handles& handles) {
  if (handles.process == nullptr) {
    return std::unexpected(
        ProcessError{ProcessError::Step::wait, std::make_error_code(std::errc::no_child_process)});
  }
  if (::WaitForSingleObject(handles.process, INFINITE) != WAIT_OBJECT_0) {
    return std::unexpected(last_error(ProcessError::Step::wait));
  }
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(handles.process, &code) != 0;
  // Captured before the handle is closed; it means something only when `known` is false.
  const auto failure = last_error(ProcessError::Step::wait);
  close_handle(handles.process);
  if (!known) return std::unexpected(failure);
  return ExitStatus{static_cast<int>(code), std::nullopt};
}

std::expected<void, ProcessError> Child::write_stdin(std::string_view bytes) {
  if (!handles_ || handles_->in == nullptr) {
    return std::unexpected(ProcessError{ProcessError::Step::write,
                                        std::make_error_code(std::errc::bad_file_descriptor)});
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    // Keeps the count within a DWORD whatever the size of `bytes`: 2.5 MiB is offered as 1 MiB, 1
    // MiB and then 0.5 MiB when each write is taken whole.
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!::WriteFile(handles_->in, bytes.data(), piece, &written, nullptr)) {
      return std::unexpected(last_error(ProcessError::Step::write));
    }
    bytes.remove_prefix(written);
  }
  return {};
}

void Child::close_stdin() {
  if (handles_) close_handle(handles_->in);
}

// Windows keeps no exit record that needs collecting, so closing the handles is enough.
void Child::release() {
  if (!handles_) return;
  close_handle(handles_->in);
  close_handle(handles_->out);
  close_handle(handles_->err);
  close_handle(handles_->process);
}

std::string exit_text(const ExitStatus& status) {
  if (!status.code) return "ended without an exit code";
  std::string text = "exit code " + std::to_string(*status.code);
  // Codes of crashes are NTSTATUS values, known by their hexadecimal form.
  if (*status.code < 0) {
    char hex[16];
    // An access violation, 0xC0000005, is -1073741819 as an int and reads "exit code -1073741819
    // (0xC0000005)". The suffix takes 13 characters and a NUL, which fits the buffer.
    std::snprintf(hex, sizeof hex, " (0x%08X)", static_cast<unsigned>(*status.code));
    text += hex;
  }
  return text;
}

}  // namespace qm::platform
