#pragma once
// Finding where the plain bytes of a string end, sixteen bytes at a time where the processor allows.
#include <bit>
#include <cstddef>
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

}  // namespace qm::json::detail
