// The LF bytes (or the bytes of another value) of 64 bytes of text as the
// bits of one word, for the code that reads text and the code that writes
// it in DOS form.
#pragma once

#include <cstdint>

#include "platform/internal/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(DRELL_HAVE_AVX2_TARGET)
#include <immintrin.h>
#endif

namespace dos {

// Bit i set where p[i] is `c`, for the 64 bytes from p, on any processor.
inline std::uint64_t byte_bits(const char* p, char c) {
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(c);
  auto bits_at = [&](int i) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, want))));
  };
  return bits_at(0) | bits_at(16) << 16 | bits_at(32) << 32 | bits_at(48) << 48;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) bits |= static_cast<std::uint64_t>(p[i] == c) << i;
  return bits;
#endif
}

#if defined(DRELL_HAVE_AVX2_TARGET)

// Bit i set where p[i] is an LF, for the 64 bytes from p.  Built for AVX2
// alone: only for code chosen where have_avx2() holds.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t lf_bits_avx2(const char* p) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)));
  const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
  return lo | static_cast<std::uint64_t>(hi) << 32;
}
#endif

}  // namespace dos
