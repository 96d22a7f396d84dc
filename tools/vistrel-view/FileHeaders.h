// What the viewer reads from an image file's own bytes before any decoder sees
// it. Plain C++ without Windows, so that it builds natively too, for the fuzzer
// (tests/fuzz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vistrel_view {

// A file's bytes, read where they are wanted: the readers below seek past
// what they skip, so that how far into a file something lies costs nothing.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes at `offset` into `into`; how many there were (fewer at
  // the end, or where the file cannot be read).
  virtual size_t ReadAt(uint64_t offset, uint8_t* into, size_t size) const = 0;
  virtual uint64_t Size() const = 0;
};

// Bytes in memory.
class MemoryBytes final : public ByteSource {
 public:
  MemoryBytes(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  explicit MemoryBytes(const std::vector<uint8_t>& bytes) : MemoryBytes(bytes.data(), bytes.size()) {}
  size_t ReadAt(uint64_t offset, uint8_t* into, size_t size) const override;
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
};

// An image's size as its file's header states it, read before any decoder
// sees the file: Wine's PNG, JPEG and GIF decoders decode every pixel as soon
// as they are created, so a frame's GetSize comes too late to refuse an image
// that is too large.

struct PixelSize {
  uint32_t width, height;
};

// The size in a PNG's IHDR, a JPEG's first frame header (SOFn, after however
// many segments and fill bytes) or a GIF's logical screen; none for another
// format, or a header cut short.
std::optional<PixelSize> HeaderPixelSize(const ByteSource& file);

// The EXIF orientation tag read from a file's own bytes, for where WIC's
// metadata reader finds none: Wine 8's JPEG decoder has no metadata reader.

// The orientation tag (274) of a JPEG's EXIF segment (the first APP1 "Exif"
// before the scan, wherever it is) or of a TIFF's first IFD: 1 to 8, or 0
// where there is none or it is malformed.
uint16_t ExifOrientation(const ByteSource& file);

// A TIFF's chain of IFDs, walked before a decoder sees it: Wine's TIFF decoder
// crashes on a chain that loops or leaves the file.

// The most IFDs a sound chain has here; a file of more is taken as damaged.
constexpr uint32_t kMaxTiffIfds = 1024;

enum class TiffChain {
  kNotTiff,  // not a classic TIFF (II*\0 or MM\0*)
  kSound,    // every IFD lies whole inside the file, none is visited twice, and there are at most kMaxTiffIfds
  kDamaged,
};

TiffChain CheckTiffChain(const ByteSource& file);

}  // namespace vistrel_view
