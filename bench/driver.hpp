#pragma once
// What the benchmark drivers share: the wall time of a stretch, the median of their rounds, the
// ROUNDS setting and their whole-number arguments (bench/figures.py does the same for run.sh).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace qm::bench {

// Started when made; seconds() reads the steady clock, so it may be read more than once.
class Stopwatch {
 public:
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The middle value, or the mean of the two middle ones of an even count; 0 for no values.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const auto middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The whole text as a number of type N, or none.
template <class N>
std::optional<N> whole_number(std::string_view text) {
  N value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// How many downloads run at once: a positive whole number, or none.
inline std::optional<std::size_t> parallel_count(std::string_view text) {
  const auto parallel = whole_number<std::size_t>(text);
  return parallel && *parallel > 0 ? parallel : std::nullopt;
}

// ROUNDS from the environment when it is a positive number, else the driver's own count.
inline int rounds_from_env(int fallback) {
  const char* text = std::getenv("ROUNDS");
  const auto rounds = text != nullptr ? whole_number<int>(text) : std::nullopt;
  return rounds && *rounds > 0 ? *rounds : fallback;
}

}  // namespace qm::bench
