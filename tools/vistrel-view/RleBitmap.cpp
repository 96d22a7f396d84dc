#include "RleBitmap.h"

#include <algorithm>
#include <cstring>

namespace vistrel_view {

RleBitmapRead ReadRleBitmapHeader(const ByteSource& file) {
  RleBitmapRead read;
  // The file header (14 bytes) and BITMAPINFOHEADER (40), or a later header
  // that starts as it does.
  uint8_t bytes[54];
  if (!ReadExactly(file, 0, bytes, sizeof bytes) || bytes[0] != 'B' || bytes[1] != 'M') return read;
  const uint32_t infoSize = LittleEndian32(&bytes[14]);
  const uint32_t compression = LittleEndian32(&bytes[30]);
  if (infoSize < 40 || (compression != 1 && compression != 2)) return read;
  const auto damaged = [&](const char* what) {
    read.kind = RleBitmapKind::kDamaged;
    read.damage = std::string("a damaged RLE bitmap, ") + what;
    return read;
  };
  RleBitmapHeader& header = read.header;
  header.bitsPerPixel = LittleEndian16(&bytes[28]);
  if (header.bitsPerPixel != (compression == 1 ? 8u : 4u))
    return damaged("whose pixels are not of the bits RLE8 or RLE4 has");
  const uint32_t width = LittleEndian32(&bytes[18]);
  const uint32_t height = LittleEndian32(&bytes[22]);
  if (width >> 31) return damaged("whose width is negative");
  if (height >> 31) return damaged("stored top row first, which RLE bitmaps may not be");
  header.width = width;
  header.height = height;
  const uint32_t colours = 1u << header.bitsPerPixel;
  const uint32_t used = LittleEndian32(&bytes[46]);
  const uint32_t stored = used == 0 || used > colours ? colours : used;
  const uint64_t paletteAt = 14 + uint64_t{infoSize};
  if (!LiesInside(paletteAt, uint64_t{stored} * 4, file.Size()))
    return damaged("whose palette runs past the end of the file");
  std::vector<uint8_t> bgrx(stored * 4);
  ReadExactly(file, paletteAt, bgrx.data(), bgrx.size());
  header.palette.assign(size_t{colours} * 4, 0);
  for (uint32_t i = 0; i < colours; ++i) {
    uint8_t* rgba = &header.palette[size_t{i} * 4];
    if (i < stored) {
      rgba[0] = bgrx[i * 4 + 2];
      rgba[1] = bgrx[i * 4 + 1];
      rgba[2] = bgrx[i * 4];
    }
    rgba[3] = 255;
  }
  header.dataOffset = LittleEndian32(&bytes[10]);
  if (header.dataOffset >= file.Size()) return damaged("whose pixels lie past the end of the file");
  read.kind = RleBitmapKind::kRle;
  return read;
}

namespace {

// A file's bytes one at a time from an offset on, read a block at a time.
class ByteStream {
 public:
  ByteStream(const ByteSource& file, uint64_t at) : file_(file), at_(at) {}

  // False at the end of the file.
  bool Next(uint8_t& byte) {
    if (next_ == end_) {
      end_ = file_.ReadAt(at_, block_, sizeof block_);
      at_ += end_;
      next_ = 0;
      if (end_ == 0) return false;
    }
    byte = block_[next_++];
    return true;
  }

 private:
  const ByteSource& file_;
  uint64_t at_;
  uint8_t block_[16 * 1024];
  size_t next_ = 0;
  size_t end_ = 0;
};

}  // namespace

std::vector<uint8_t> DecodeRleBitmap(const ByteSource& file, const RleBitmapHeader& header) {
  const uint64_t width = header.width;
  const uint64_t height = header.height;
  std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
  for (size_t at = 0; at < rgba.size(); at += 4) std::memcpy(&rgba[at], header.palette.data(), 4);
  // (x, y) counts from the bottom row, as the data does; outside the picture nothing is set.
  const auto put = [&](uint64_t x, uint64_t y, uint8_t index) {
    if (x < width && y < height) {
      std::memcpy(&rgba[static_cast<size_t>(((height - 1 - y) * width + x) * 4)], &header.palette[size_t{index} * 4],
                  4);
    }
  };
  const bool rle4 = header.bitsPerPixel == 4;
  ByteStream data(file, header.dataOffset);
  uint64_t x = 0;
  uint64_t y = 0;
  uint8_t count = 0;
  uint8_t value = 0;
  while (y < height && data.Next(count) && data.Next(value)) {
    if (count > 0) {
      // A run of `count` pixels: the one index, or RLE4's two in turn.
      const uint64_t shown = x < width ? std::min<uint64_t>(count, width - x) : 0;
      for (uint64_t i = 0; i < shown; ++i) put(x + i, y, rle4 ? (i % 2 ? value & 15 : value >> 4) : value);
      x += count;
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: right and up
      uint8_t right = 0;
      uint8_t up = 0;
      if (!data.Next(right) || !data.Next(up)) break;
      x += right;
      y += up;
    } else {
      // Absolute: `value` indices, RLE4's two a byte, padded to a whole number of 16-bit words.
      const uint32_t bytes = rle4 ? (value + 1u) / 2 : value;
      uint8_t byte = 0;
      for (uint32_t i = 0; i < bytes; ++i) {
        if (!data.Next(byte)) return rgba;
        if (rle4) {
          put(x + 2 * i, y, byte >> 4);
          if (2 * i + 1 < value) put(x + 2 * i + 1, y, byte & 15);
        } else {
          put(x + i, y, byte);
        }
      }
      if (bytes % 2 == 1 && !data.Next(byte)) break;
      x += value;
    }
  }
  return rgba;
}

}  // namespace vistrel_view
