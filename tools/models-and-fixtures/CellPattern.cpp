#include "CellPattern.h"

namespace vistrel_test {
namespace {

// Cell n is stored as 16 + 32 n: far from 0 and from its neighbours' values.
uint8_t Encode(uint32_t cell) { return static_cast<uint8_t>(16 + 32 * cell); }

int Decode(Rgba pixel, uint8_t channel) {
  if (pixel == Rgba{0, 0, 0, 255}) return kBar;
  const bool isCell = pixel.a == 255 && pixel.b == 255 && pixel.r % 32 == 16 && pixel.g % 32 == 16;
  return isCell ? channel / 32 : kStray;
}

}  // namespace

std::vector<Rgba> CellPatternTexels(Size size) {
  std::vector<Rgba> texels;
  texels.reserve(static_cast<size_t>(size.width) * size.height);
  for (uint32_t y = 0; y < size.height; ++y) {
    for (uint32_t x = 0; x < size.width; ++x) {
      texels.push_back({Encode(x * kCells / size.width), Encode(y * kCells / size.height), 255, 255});
    }
  }
  return texels;
}

int CellColumn(Rgba pixel) { return Decode(pixel, pixel.r); }

int CellRow(Rgba pixel) { return Decode(pixel, pixel.g); }

}  // namespace vistrel_test
