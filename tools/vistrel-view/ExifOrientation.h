// The EXIF orientation tag read from a file's own bytes, for where WIC's
// metadata reader finds none: Wine 8's JPEG decoder has no metadata reader.
#pragma once

#include <cstdint>
#include <vector>

namespace vistrel_view {

// The orientation tag (274) of a JPEG's EXIF segment (APP1, "Exif") or of a
// TIFF's first IFD, from the file's first bytes: 1 to 8, or 0 where there is
// none, it lies beyond these bytes or is malformed.
uint16_t ExifOrientation(const std::vector<uint8_t>& fileStart);

}  // namespace vistrel_view
