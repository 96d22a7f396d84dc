
#include "FileHeaders.h"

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

namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kShortType = 3;

// A TIFF structure (a TIFF file, or the body of a JPEG's EXIF segment):
// offsets count from its first byte.
class TiffBytes {
 public:
  TiffBytes(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  uint16_t Orientation() const {
    if (size_ < 8) return 0;
    if (std::memcmp(bytes_, "II*\0", 4) == 0) {
      little_ = true;
    } else if (std::memcmp(bytes_, "MM\0*", 4) == 0) {
      little_ = false;
    } else {
      return 0;
    }
    const uint64_t ifd = U32(4);
    if (ifd + 2 > size_) return 0;
    const uint32_t entries = U16(ifd);
    for (uint32_t i = 0; i < entries; ++i) {
      // Tag, type, count, value (a SHORT sits in the first two bytes).
      const uint64_t entry = ifd + 2 + uint64_t{i} * 12;
      if (entry + 12 > size_) return 0;
      if (U16(entry) != kOrientationTag) continue;
      if (U16(entry + 2) != kShortType || U32(entry + 4) != 1) return 0;
      const uint16_t value = U16(entry + 8);
      return value >= 1 && value <= 8 ? value : 0;
    }
    return 0;
  }

 private:
  uint32_t U16(uint64_t at) const {
    const uint8_t* p = bytes_ + at;
    return little_ ? uint32_t{p[0]} | uint32_t{p[1]} << 8 : uint32_t{p[0]} << 8 | p[1];
  }
  uint32_t U32(uint64_t at) const {
    return little_ ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
  }

  const uint8_t* bytes_;
  size_t size_;
  mutable bool little_ = true;
};

uint16_t JpegOrientation(const std::vector<uint8_t>& bytes) {
  size_t at = 2;
  // The segments before the first scan: marker, 16-bit length (itself
  // included), data.
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xDA || marker == 0xD9) return 0;
    const size_t length = size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) return 0;
    const uint8_t* data = &bytes[at + 4];
    if (marker == 0xE1 && length >= 8 && std::memcmp(data, "Exif\0\0", 6) == 0) {
      return TiffBytes(data + 6, length - 8).Orientation();
    }
    at += 2 + length;
  }
  return 0;
}

}  // namespace

uint16_t ExifOrientation(const std::vector<uint8_t>& fileStart) {
  if (fileStart.size() >= 2 && fileStart[0] == 0xFF && fileStart[1] == 0xD8) return JpegOrientation(fileStart);
  return TiffBytes(fileStart.data(), fileStart.size()).Orientation();
}

}  // namespace vistrel_view
