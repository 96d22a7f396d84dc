/*
 * Compares frames pixel by pixel, and turns one line of a frame into cell numbers that the two
 * searches map back to pixel positions.
 */
#include "Frame.h"

namespace vistrel_test {

size_t CountDifferences(const Frame& left, const Frame& right) {
  // Unequal pixel counts are reported as wholly different: 4 pixels against 6 gives 10.
  if (left.pixels.size() != right.pixels.size()) return left.pixels.size() + right.pixels.size();
  size_t count = 0;
  for (size_t i = 0; i < left.pixels.size(); ++i) count += left.pixels[i] != right.pixels[i];
  return count;
}

std::vector<int> BandsAlong(const Frame& frame, Axis axis) {
  std::vector<int> bands;
  if (axis == Axis::kX) {
    for (uint32_t x = 0; x < frame.size.width; ++x) bands.push_back(CellColumn(frame.At(x, frame.size.height / 2)));
  } else {
    for (uint32_t y = 0; y < frame.size.height; ++y) bands.push_back(CellRow(frame.At(frame.size.width / 2, y)));
  }
  return bands;
}

int FirstAtLeast(const std::vector<int>& bands, int band) {
  for (size_t i = 0; i < bands.size(); ++i) {
    if (bands[i] >= band) return static_cast<int>(i);
  }
  return static_cast<int>(bands.size());
}

int ImageEnd(const std::vector<int>& bands) {
  // Stopping at i = 1 and reading i - 1 keeps the unsigned index from wrapping; {-1, 3, 4, -1}
  // gives 3.
  for (size_t i = bands.size(); i > 0; --i) {
    if (bands[i - 1] >= 0) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace vistrel_test
