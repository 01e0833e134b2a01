// What the processor offers beyond the instructions the build assumes,
// asked once per run, so that code built for more can be chosen where it
// runs.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define DRELL_HAVE_AVX2_TARGET 1

namespace dos {

// Most processors of the kind have AVX2, which works on 32 bytes at a time.
inline bool have_avx2() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}

}  // namespace dos
#endif
