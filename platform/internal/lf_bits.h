// The LF bytes of 64 bytes of text as the bits of one word, for the code
// that reads text and the code that writes it in DOS form.
#pragma once

#include "platform/internal/cpu_features.h"

#if defined(DRELL_HAVE_AVX2_TARGET)
#include <immintrin.h>

#include <cstdint>

namespace dos {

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

}  // namespace dos
#endif
