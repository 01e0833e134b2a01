// The generators' source of chance: xorshift64, so that the same seed
// always gives the same spool or batch, on every machine.
#pragma once

#include <cstdint>

namespace bench {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : state_(seed) {}

  // A number from 0 to bound - 1.
  std::uint32_t next(std::uint32_t bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ % bound);
  }

 private:
  std::uint64_t state_;
};

}  // namespace bench
