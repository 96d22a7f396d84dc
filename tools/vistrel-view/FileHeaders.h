// What the viewer reads from an image file's own bytes before any decoder sees
// it. Plain C++ without Windows, so that it builds natively too, for the fuzzer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vistrel_view {

// An image's size as its file's header states it, read before any decoder
// sees the file: Wine's PNG, JPEG and GIF decoders decode every pixel as soon
// as they are created, so a frame's GetSize comes too late to refuse an image
// that is too large.

struct PixelSize {
  uint32_t width, height;
};

// The size in a PNG's IHDR, a JPEG's first frame header (SOFn) or a GIF's
// logical screen, from the file's first bytes; none for another format, or a
// header cut short.
std::optional<PixelSize> HeaderPixelSize(const std::vector<uint8_t>& fileStart);

// The EXIF orientation tag read from a file's own bytes, for where WIC's
// metadata reader finds none: Wine 8's JPEG decoder has no metadata reader.

// The orientation tag (274) of a JPEG's EXIF segment (APP1, "Exif") or of a
// TIFF's first IFD, from the file's first bytes: 1 to 8, or 0 where there is
// none, it lies beyond these bytes or is malformed.
uint16_t ExifOrientation(const std::vector<uint8_t>& fileStart);

}  // namespace vistrel_view
