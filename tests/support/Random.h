// A small seeded generator (SplitMix64) whose sequence is the same on every
// compiler and library, unlike the standard distributions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel_test {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next64() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Next32() { return static_cast<uint32_t>(Next64() >> 32); }

  // Uniform in [0, n), n > 0.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next64() >> 32) * n >> 32); }
  // Uniform in [low, high].
  int64_t Between(int64_t low, int64_t high) {
    return low + static_cast<int64_t>((Next64() >> 1) % static_cast<uint64_t>(high - low + 1));
  }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<uint32_t>(N))];
  }

 private:
  uint64_t state_;
};

}  // namespace vistrel_test
