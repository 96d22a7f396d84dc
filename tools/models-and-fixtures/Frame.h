// A render target's pixels read back to memory.
#pragma once

#include <cstdint>
#include <vector>

#include "CellPattern.h"
#include "Size.h"

namespace vistrel_test {

struct Frame {
  Size size = {0, 0};
  std::vector<Rgba> pixels;  // row by row from the top

  Rgba At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * size.width + x]; }
};

// The number of pixels in which two frames of one size differ.
size_t CountDifferences(const Frame& left, const Frame& right);

}  // namespace vistrel_test
