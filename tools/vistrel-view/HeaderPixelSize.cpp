#include "HeaderPixelSize.h"

#include <cstring>

namespace vistrel_view {
namespace {

uint32_t BigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t BigEndian32(const uint8_t* p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }

std::optional<PixelSize> PngSize(const std::vector<uint8_t>& bytes) {
  // The signature, then the IHDR chunk: length, type, width, height.
  static const uint8_t kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kStart, sizeof kStart) != 0) return std::nullopt;
  return PixelSize{BigEndian32(&bytes[16]), BigEndian32(&bytes[20])};
}

bool IsFrameHeader(uint8_t marker) {
  // SOF0 to SOF15, but DHT (C4), JPG (C8) and DAC (CC) share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PixelSize> JpegSize(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  size_t at = 2;
  // Segments of marker, 16-bit length (itself included) and data, up to the
  // frame header; the scan's data comes only after it.
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end of image, start of scan
    const size_t length = BigEndian16(&bytes[at + 2]);
    if (length < 2) return std::nullopt;
    if (IsFrameHeader(marker)) {
      // Precision, height, width.
      if (at + 9 > bytes.size() || length < 7) return std::nullopt;
      return PixelSize{BigEndian16(&bytes[at + 7]), BigEndian16(&bytes[at + 5])};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<PixelSize> GifSize(const std::vector<uint8_t>& bytes) {
  const bool gif = bytes.size() >= 10 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
                                           std::memcmp(bytes.data(), "GIF89a", 6) == 0);
  if (!gif) return std::nullopt;
  return PixelSize{uint32_t{bytes[6]} | uint32_t{bytes[7]} << 8, uint32_t{bytes[8]} | uint32_t{bytes[9]} << 8};
}

}  // namespace

std::optional<PixelSize> HeaderPixelSize(const std::vector<uint8_t>& fileStart) {
  if (auto size = PngSize(fileStart)) return size;
  if (auto size = JpegSize(fileStart)) return size;
  return GifSize(fileStart);
}

}  // namespace vistrel_view
