#include "Frame.h"

namespace vistrel_test {

size_t CountDifferences(const Frame& left, const Frame& right) {
  if (left.pixels.size() != right.pixels.size()) return left.pixels.size() + right.pixels.size();
  size_t count = 0;
  for (size_t i = 0; i < left.pixels.size(); ++i) count += left.pixels[i] != right.pixels[i];
  return count;
}

}  // namespace vistrel_test
