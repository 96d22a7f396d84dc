// An image's size as its file's header states it, read before any decoder
// sees the file: Wine's PNG, JPEG and GIF decoders decode every pixel as soon
// as they are created, so a frame's GetSize comes too late to refuse an image
// that is too large.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vistrel_view {

struct PixelSize {
  uint32_t width, height;
};

// The size in a PNG's IHDR, a JPEG's first frame header (SOFn) or a GIF's
// logical screen, from the file's first bytes; none for another format, or a
// header cut short.
std::optional<PixelSize> HeaderPixelSize(const std::vector<uint8_t>& fileStart);

}  // namespace vistrel_view
