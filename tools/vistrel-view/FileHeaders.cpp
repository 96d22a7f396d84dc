#include "FileHeaders.h"

#include <algorithm>
#include <cstring>

namespace vistrel_view {

size_t MemoryBytes::ReadAt(uint64_t offset, uint8_t* into, size_t size) const {
  if (offset >= size_ || size == 0) return 0;  // an empty read may come with no buffer at all
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
  std::memcpy(into, bytes_ + offset, count);
  return count;
}

namespace {

uint32_t BigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t BigEndian32(const uint8_t* p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }

// Exactly `size` bytes at `offset`, or false.
bool ReadExactly(const ByteSource& file, uint64_t offset, void* into, size_t size) {
  return file.ReadAt(offset, static_cast<uint8_t*>(into), size) == size;
}

std::optional<PixelSize> PngSize(const ByteSource& file) {
  // The signature, then the IHDR chunk: length, type, width, height.
  static const uint8_t kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  uint8_t bytes[24];
  if (!ReadExactly(file, 0, bytes, sizeof bytes) || std::memcmp(bytes, kStart, sizeof kStart) != 0) {
    return std::nullopt;
  }
  return PixelSize{BigEndian32(&bytes[16]), BigEndian32(&bytes[20])};
}

bool IsFrameHeader(uint8_t marker) {
  // SOF0 to SOF15, but DHT (C4), JPG (C8) and DAC (CC) share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A JPEG segment before the scan: its marker, and where its data lies (after
// the 16-bit length, which counts itself).
struct JpegSegment {
  uint8_t marker;
  uint64_t data;
  uint32_t dataSize;
};

// Calls `visit` with each segment from the start of image up to the scan (or
// the end of the image), skipping fill bytes and seeking past each segment's
// data, until `visit` returns true; false when it never did.
template <typename Visit>
bool WalkJpegSegments(const ByteSource& file, Visit visit) {
  uint8_t start[2];
  if (!ReadExactly(file, 0, start, 2) || start[0] != 0xFF || start[1] != 0xD8) return false;
  uint64_t at = 2;
  for (;;) {
    uint8_t head[4];
    if (!ReadExactly(file, at, head, 4) || head[0] != 0xFF) return false;
    const uint8_t marker = head[1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image, start of scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // TEM and RSTn stand alone, with no length
      at += 2;
      continue;
    }
    const uint32_t length = BigEndian16(&head[2]);
    if (length < 2) return false;
    if (visit(JpegSegment{marker, at + 4, length - 2})) return true;
    at += 2 + uint64_t{length};
  }
}

std::optional<PixelSize> JpegSize(const ByteSource& file) {
  std::optional<PixelSize> size;
  WalkJpegSegments(file, [&](const JpegSegment& segment) {
    if (!IsFrameHeader(segment.marker)) return false;
    // Precision, height, width.
    uint8_t frame[5];
    if (segment.dataSize >= 5 && ReadExactly(file, segment.data, frame, 5)) {
      size = PixelSize{BigEndian16(&frame[3]), BigEndian16(&frame[1])};
    }
    return true;
  });
  return size;
}

std::optional<PixelSize> GifSize(const ByteSource& file) {
  uint8_t bytes[10];
  const bool gif = ReadExactly(file, 0, bytes, sizeof bytes) &&
                   (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
  if (!gif) return std::nullopt;
  return PixelSize{uint32_t{bytes[6]} | uint32_t{bytes[7]} << 8, uint32_t{bytes[8]} | uint32_t{bytes[9]} << 8};
}

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kShortType = 3;

// A TIFF structure (a TIFF file, or the body of a JPEG's EXIF segment):
// offsets count from its first byte, `base` in `file`, and it ends `size`
// bytes later.
class TiffStructure {
 public:
  TiffStructure(const ByteSource& file, uint64_t base, uint64_t size) : file_(file), base_(base), size_(size) {}

  // False when it does not start as a TIFF; otherwise sets the byte order.
  bool ReadHeader(uint32_t& firstIfd) {
    uint8_t header[8];
    if (size_ < 8 || !ReadExactly(file_, base_, header, 8)) return false;
    if (std::memcmp(header, "II*\0", 4) == 0) {
      little_ = true;
    } else if (std::memcmp(header, "MM\0*", 4) == 0) {
      little_ = false;
    } else {
      return false;
    }
    firstIfd = U32(&header[4]);
    return true;
  }

  // The entries (12 bytes each) of the IFD at `offset`, as many as lie
  // inside; false when not even its count does.
  bool ReadEntries(uint64_t offset, std::vector<uint8_t>& entries, uint64_t& count) const {
    uint8_t countBytes[2];
    if (offset + 2 > size_ || !ReadExactly(file_, base_ + offset, countBytes, 2)) return false;
    count = U16(countBytes);
    const uint64_t inside = std::min(count, (size_ - offset - 2) / 12);
    entries.resize(static_cast<size_t>(inside * 12));
    return ReadExactly(file_, base_ + offset + 2, entries.data(), entries.size());
  }

  // The IFD at `offset` whole, with the next IFD's offset; false when any of
  // it lies outside.
  bool ReadIfd(uint64_t offset, std::vector<uint8_t>& entries, uint32_t& next) const {
    uint64_t count = 0;
    uint8_t nextBytes[4];
    if (!ReadEntries(offset, entries, count) || entries.size() != count * 12 ||
        !ReadExactly(file_, base_ + offset + 2 + entries.size(), nextBytes, 4) ||
        offset + 2 + entries.size() + 4 > size_) {
      return false;
    }
    next = U32(nextBytes);
    return true;
  }

  uint16_t Orientation() {
    uint32_t ifd = 0;
    std::vector<uint8_t> entries;
    uint64_t count = 0;
    if (!ReadHeader(ifd) || !ReadEntries(ifd, entries, count)) return 0;
    for (size_t entry = 0; entry + 12 <= entries.size(); entry += 12) {
      // Tag, type, count, value (a SHORT sits in the first two bytes).
      const uint8_t* p = &entries[entry];
      if (U16(p) != kOrientationTag) continue;
      if (U16(p + 2) != kShortType || U32(p + 4) != 1) return 0;
      const uint16_t value = static_cast<uint16_t>(U16(p + 8));
      return value >= 1 && value <= 8 ? value : 0;
    }
    return 0;
  }

  TiffChain Chain() {
    uint32_t ifd = 0;
    if (!ReadHeader(ifd)) return TiffChain::kNotTiff;
    std::vector<uint32_t> visited;
    std::vector<uint8_t> entries;
    while (ifd != 0) {
      if (visited.size() == kMaxTiffIfds || std::find(visited.begin(), visited.end(), ifd) != visited.end()) {
        return TiffChain::kDamaged;
      }
      visited.push_back(ifd);
      uint32_t next = 0;
      if (!ReadIfd(ifd, entries, next)) return TiffChain::kDamaged;
      ifd = next;
    }
    return visited.empty() ? TiffChain::kDamaged : TiffChain::kSound;
  }

 private:
  uint32_t U16(const uint8_t* p) const { return little_ ? uint32_t{p[0]} | uint32_t{p[1]} << 8 : BigEndian16(p); }
  uint32_t U32(const uint8_t* p) const {
    return little_ ? U16(p) | U16(p + 2) << 16 : U16(p) << 16 | U16(p + 2);
  }

  const ByteSource& file_;
  uint64_t base_;
  uint64_t size_;
  bool little_ = true;
};

uint16_t JpegOrientation(const ByteSource& file) {
  uint16_t orientation = 0;
  WalkJpegSegments(file, [&](const JpegSegment& segment) {
    if (segment.marker != 0xE1 || segment.dataSize < 6) return false;
    char name[6];
    if (!ReadExactly(file, segment.data, name, 6) || std::memcmp(name, "Exif\0\0", 6) != 0) return false;
    orientation = TiffStructure(file, segment.data + 6, segment.dataSize - 6).Orientation();
    return true;
  });
  return orientation;
}

}  // namespace

std::optional<PixelSize> HeaderPixelSize(const ByteSource& file) {
  if (auto size = PngSize(file)) return size;
  if (auto size = JpegSize(file)) return size;
  return GifSize(file);
}

uint16_t ExifOrientation(const ByteSource& file) {
  uint8_t start[2];
  if (ReadExactly(file, 0, start, 2) && start[0] == 0xFF && start[1] == 0xD8) return JpegOrientation(file);
  return TiffStructure(file, 0, file.Size()).Orientation();
}

TiffChain CheckTiffChain(const ByteSource& file) { return TiffStructure(file, 0, file.Size()).Chain(); }

}  // namespace vistrel_view
