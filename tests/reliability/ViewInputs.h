// Random inputs for the view operations, weighted towards the values where
// float arithmetic and the unsigned and wrapping conversions go wrong:
// zero of either sign, denormals, huge and infinite values, NaNs, sizes of
// 0, 1 and 0xFFFFFFFF, and cursor positions at the ends of int32_t.
#pragma once

#include <climits>
#include <cstdint>

#include "Random.h"

namespace vistrel_test {

// A float's bit pattern between two positive patterns, with either sign.
inline uint32_t FloatBitsBetween(Random& random, uint32_t low, uint32_t high, bool eitherSign) {
  const auto bits = static_cast<uint32_t>(random.Between(low, high));
  return eitherSign && random.OneIn(2) ? bits | 0x80000000u : bits;
}

// Mostly keeps `previous`, so that drags run at one zoom for a while.
inline uint32_t ZoomBits(Random& random, uint32_t previous) {
  if (!random.OneIn(4)) return previous;
  switch (random.Below(12)) {
    case 0: return FloatBitsBetween(random, 0x3F800000u - 8, 0x3F800000u + 8, false);  // 1 +- 8 ulps
    case 1: return FloatBitsBetween(random, 0x7149F2CAu, 0x7F7FFFFFu, true);           // 1e30 .. FLT_MAX
    case 2: return FloatBitsBetween(random, 0x00000001u, 0x007FFFFFu, true);           // denormal
    case 3: return FloatBitsBetween(random, 0x00800000u, 0x0DA24260u, true);           // FLT_MIN .. 1e-30
    case 4: return random.OneIn(2) ? 0x00000000u : 0x80000000u;                        // +0, -0
    case 5: return random.OneIn(2) ? 0x7F800000u : 0xFF800000u;                        // +inf, -inf
    case 6: return FloatBitsBetween(random, 0x7F800001u, 0x7FFFFFFFu, true);           // NaN, any payload
    case 7: return random.OneIn(2) ? 0x7FC00000u : 0xFFC00000u;                        // default NaNs
    case 8: return random.Next32();
    case 9: return FloatBitsBetween(random, 0x3D4CCCCDu, 0x41A00000u, true);    // +-(0.05 .. 20)
    default: return FloatBitsBetween(random, 0x3F800000u, 0x41000000u, false);  // 1 .. 8
  }
}

inline uint32_t ImageExtent(Random& random) {
  static const uint32_t kEdges[] = {0u, 1u, 2u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  switch (random.Below(8)) {
    case 0: return random.Pick(kEdges);
    case 1: return random.Next32();
    case 2: return static_cast<uint32_t>(random.Between(16777213, 16777219));  // around 2^24
    case 3: return static_cast<uint32_t>(random.Between(1, 65536));
    default: return static_cast<uint32_t>(random.Between(1, 4096));
  }
}

// Mostly a small move from `previous`, as a dragged cursor makes.
inline int32_t CursorPosition(Random& random, int32_t previous) {
  static const int32_t kEdges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
  switch (random.Below(10)) {
    case 0: return random.Pick(kEdges);
    case 1: return static_cast<int32_t>(random.Next32());
    case 2: return static_cast<int32_t>(static_cast<uint32_t>(previous) + random.Next32() % 0x10000u);
    default:
      return static_cast<int32_t>(static_cast<uint32_t>(previous) + static_cast<uint32_t>(random.Between(-60, 60)));
  }
}

inline int32_t DragState(Random& random) {
  static const int32_t kOthers[] = {0, 2, -1, INT_MIN, INT_MAX, 0x101};
  switch (random.Below(8)) {
    case 0: return static_cast<int32_t>(random.Next32());
    case 1:
    case 2: return random.Pick(kOthers);
    default: return 1;
  }
}

}  // namespace vistrel_test
