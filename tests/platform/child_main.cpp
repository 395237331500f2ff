// The child that the process tests start: each mode shows one thing the parent must get right.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/folders.hpp"

namespace {

// A write to a pipe may take fewer bytes than offered, so the rest is offered again until nothing
// is left. On an error the process ends at once with 120, which lets the parent tell lost output
// from a mode's own result.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) std::_Exit(120);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

int print_args(int argc, char** argv) {
  // Operands start at 2, behind the program and the mode. The length includes the closing NUL, so
  // empty arguments and ones with spaces or line ends stay distinct: "a b" and "" arrive as "a b",
  // NUL, NUL.
  for (int i = 2; i < argc; ++i) write_all(1, std::string_view(argv[i], std::strlen(argv[i]) + 1));
  return 0;
}

int print_env(const char* name) {
  const char* value = std::getenv(name);
  // Exit code 3 means unset; a variable set to an empty text prints nothing and exits with 0.
  if (value == nullptr) return 3;
  write_all(1, value);
  return 0;
}

// Alternating pieces, so a parent that reads one stream to its end before the other blocks.
int flood(std::size_t bytes) {
  constexpr std::size_t piece = 4096;
  // The count applies to each stream. For 5000 bytes both get a piece of 4096 and one of 904, with
  // the letter moving from a to b, so misplaced pieces show.
  for (std::size_t done = 0, k = 0; done < bytes; done += piece, ++k) {
    const std::size_t size = std::min(piece, bytes - done);
    write_all(1, std::string(size, static_cast<char>('a' + k % 26)));
    write_all(2, std::string(size, static_cast<char>('A' + k % 26)));
  }
  return 0;
}

// The number shows the order within a stream. Between the two pipes a reader can't rely on an
// order.
int numbered_lines(int count) {
  for (int i = 0; i < count; ++i) {
    write_all(1, "out " + std::to_string(i) + "\n");
    write_all(2, "err " + std::to_string(i) + "\n");
  }
  return 0;
}

// Line ends of both kinds, a line cut across two writes and a last line without an end.
int mixed_lines() {
  write_all(1, "first\n");
  write_all(2, "one\r\n");
  write_all(1, "\n");
  write_all(1, "sec");
  write_all(1, "ond\n");
  write_all(2, "two");
  write_all(1, "last without end");
  return 0;
}

int open_descriptors() {
  for (int fd = 0; fd < 1024; ++fd) {
    // F_GETFD changes nothing and fails for a descriptor that is not open, so what gets printed is
    // the open ones below 1024, including any inherited from the parent.
    if (::fcntl(fd, F_GETFD) != -1) write_all(1, std::to_string(fd) + "\n");
  }
  return 0;
}

int copy_stdin() {
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(0, buffer, sizeof buffer)) > 0) {
    write_all(1, std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  // read gives 0 at the end of the input and a negative number on failure, which becomes 121.
  return got < 0 ? 121 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string_view mode = argv[1];
  // Without an operand, the modes that read a number get 0.
  const char* operand = argc > 2 ? argv[2] : "0";
  if (mode == "args") return print_args(argc, argv);
  if (mode == "cwd") {
    write_all(1, std::filesystem::current_path().string());
    return 0;
  }
  if (mode == "env") return print_env(operand);
  if (mode == "exit") return std::atoi(operand);
  // The default action is restored first, because a signal ignored by the parent stays ignored
  // across exec. Code 101 is reached when the signal did not end the process.
  if (mode == "raise") {
    ::signal(std::atoi(operand), SIG_DFL);
    ::raise(std::atoi(operand));
    return 101;
  }
  if (mode == "flood") return flood(std::strtoull(operand, nullptr, 10));
  if (mode == "numbered") return numbered_lines(std::atoi(operand));
  if (mode == "lines") return mixed_lines();
  if (mode == "fds") return open_descriptors();
  if (mode == "cat") return copy_stdin();
  if (mode == "exe") {
    auto path = qm::platform::executable_path();
    if (!path) return 102;
    write_all(1, path->string());
    return 0;
  }
  return 100;
}
