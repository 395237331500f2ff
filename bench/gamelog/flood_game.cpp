// The benchmark's game, run by the served runtime's java in place of the JVM (its arguments are
// ignored): prints the flood lines as fast as a buffered writer can, then leaves its end time in
// its working folder.
#include <chrono>
#include <cstdio>

#include "bench/gamelog/flood.hpp"

int main() {
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  // Only the number changes from line to line, so the game costs little beside its writes.
  std::string line = qm::bench::flood_line(0) + '\n';
  for (std::size_t n = 1; n <= qm::bench::flood_lines; ++n) {
    std::size_t rest = n;
    for (std::size_t digit = 11; digit >= 5; --digit, rest /= 10) line[digit] = static_cast<char>('0' + rest % 10);
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  if (std::FILE* file = std::fopen(qm::bench::flood_exit_file, "w")) {
    std::fprintf(file, "%lld\n", static_cast<long long>(now.count()));
    std::fclose(file);
  }
  return 0;
}
