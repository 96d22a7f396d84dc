// A render target's pixels read back to memory, and the source cells they
// show along one row or column.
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

enum class Axis { kX, kY };

// The pixels of one line across the frame, as what they show along `axis`:
// for kX the cell columns of the row at the frame's mid-height, for kY the
// cell rows of the column at its mid-width (kBar and kStray as they come).
std::vector<int> BandsAlong(const Frame& frame, Axis axis);

// The first pixel showing cell `band` or a later one; the line's length when
// none does.
int FirstAtLeast(const std::vector<int>& bands, int band);

// One past the line's last pixel that shows a cell; 0 when none does.
int ImageEnd(const std::vector<int>& bands);

}  // namespace vistrel_test
