// RLE8 and RLE4 bitmaps (BMP files of compression 1 and 2), decoded here and
// not by Wine's BMP decoder, which leaves the pixels the data never sets as
// whatever its buffer held: the process's own memory, its environment strings
// among it, different from run to run. Plain C++ without Windows, fuzzed
// natively (tests/fuzz).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"

namespace vistrel_view {

struct RleBitmapHeader {
  uint32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0;  // 8 (RLE8) or 4 (RLE4)
  // 2^bitsPerPixel colours, 4 bytes each in the order R, G, B, A (255); those
  // past the file's own palette are black.
  std::vector<uint8_t> palette;
  uint64_t dataOffset = 0;
};

enum class RleBitmapKind {
  kNotRle,  // any other file, for WIC to decode
  kRle,
  kDamaged,
};

struct RleBitmapRead {
  RleBitmapKind kind = RleBitmapKind::kNotRle;
  std::string damage;  // for kDamaged: "a damaged RLE bitmap, whose ..."
  RleBitmapHeader header;
};

// The header of a BMP file of RLE8 or RLE4 pixels. Damaged: pixels of other
// than 8 or 4 bits, a negative width or height (an RLE bitmap is stored
// bottom row first), a palette or pixels past the end of the file.
RleBitmapRead ReadRleBitmapHeader(const ByteSource& file);

// The pixels, top row first, 4 bytes each in the order R, G, B, A. Every
// pixel the data does not set is the palette's first colour; a run or a
// delta past a row's end is clipped at it (the next row starts only at an
// end of line), and what comes after the last row, or after the end of the
// bitmap, is ignored. The same file gives the same pixels every time. The
// caller checks the size first: this takes width x height x 4 bytes.
std::vector<uint8_t> DecodeRleBitmap(const ByteSource& file, const RleBitmapHeader& header);

}  // namespace vistrel_view
