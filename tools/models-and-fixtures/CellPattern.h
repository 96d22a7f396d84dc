// The source image the tests draw: a grid of kCells x kCells cells, each its
// own colour, whose red and green channels name the cell's column and row.
// Every corner and quadrant differs from the others, and each pixel of a frame
// says which source cell it shows, so a mirror, a flip, a shift or a wrong
// scale puts a cell where it does not belong.
#pragma once

#include <cstdint>
#include <vector>

#include "Size.h"

namespace vistrel_test {

constexpr int kCells = 8;  // along each axis

// What a pixel that is not a source cell shows.
constexpr int kBar = -1;    // opaque black, the plug-in's clear colour
constexpr int kStray = -2;  // any other colour

struct Rgba {
  uint8_t r, g, b, a;
};

inline bool operator==(Rgba left, Rgba right) {
  return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}
inline bool operator!=(Rgba left, Rgba right) { return !(left == right); }

// The texels of a pattern of `size` (both sides multiples of kCells), row by
// row from the top.
std::vector<Rgba> CellPatternTexels(Size size);

// The cell column or row that `pixel` shows, or kBar or kStray.
int CellColumn(Rgba pixel);
int CellRow(Rgba pixel);

}  // namespace vistrel_test
