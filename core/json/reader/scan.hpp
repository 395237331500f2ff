#pragma once
// Finding where the plain bytes of a string end, sixteen bytes at a time where the processor allows,
// and the value of a run of decimal digits, eight at a time.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::json::detail {

// Which bytes end a run of plain string bytes besides the quote, the backslash and control bytes.
enum class RunEnd : bool {
  // Bytes above 0x7F stop the run too, so that they are checked as UTF-8.
  non_ascii,
  // Bytes above 0x7F belong to the run (a skipped string is not checked as UTF-8).
  control_only,
};

template <RunEnd stop>
constexpr bool ends_run(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20 || (stop == RunEnd::non_ascii && c >= 0x80);
}

// The first offset at or after `from` whose byte ends the run, or text.size() when none does.
template <RunEnd stop>
inline std::size_t string_run(std::string_view text, std::size_t from) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (size - at >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash));
    if constexpr (stop == RunEnd::non_ascii) {
      // Signed: below 0x20 or above 0x7F.
      ends = _mm_or_si128(ends, _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)));
    } else {
      const __m128i control = _mm_set1_epi8(0x1F);
      ends = _mm_or_si128(ends, _mm_cmpeq_epi8(_mm_min_epu8(chunk, control), chunk));
    }
    if (const int mask = _mm_movemask_epi8(ends); mask != 0)
      return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    at += 16;
  }
#endif
  while (at < size && !ends_run<stop>(static_cast<unsigned char>(data[at]))) ++at;
  return at;
}

// The digits at `at`, at most `most` of them (19 or fewer, so that no value overflows): their
// count, and their value in `value`.
inline std::size_t digit_run(std::string_view text, std::size_t at, std::size_t most, std::uint64_t& value) {
  const std::size_t from = at;
  const std::size_t last = at + std::min(most, text.size() - at);
  std::uint64_t sum = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (last - at >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, sizeof word);
      word ^= 0x3030303030303030;  // a digit byte becomes its value, any other byte above 9
      // The lowest flagged byte is the first that is no digit; carries only reach bytes above it.
      const std::uint64_t other = ((word + 0x7676767676767676) | word) & 0x8080808080808080;
      const std::size_t count = other == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(other)) / 8;
      if (count > 0) {
        // Left-aligned, the missing leading digits read as zeros.
        word <<= 8 * (8 - count);
        word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
        word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
        sum = (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
      }
      at += count;
      if (count < 8) {
        value = sum;
        return at - from;
      }
    }
  }
  while (at < last && static_cast<unsigned char>(text[at] - '0') <= 9) {
    sum = sum * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++at;
  }
  value = sum;
  return at - from;
}

}  // namespace qm::json::detail
