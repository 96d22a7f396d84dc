// Image files through the Windows Imaging Component. The caller's thread must
// have COM initialised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageFormat.h"

namespace vistrel_view {

// Pixels top row first, 4 bytes each in the order R, G, B, A; alpha straight
// (colour not premultiplied), as decoded.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Decodes the first frame of any format WIC knows (PNG, JPEG, BMP, TIFF,
// ...), turned upright as its EXIF orientation says. An image with a side
// above 8192 is refused before any pixel is decoded. Throws
// Failure(kExitBadImage).
Image LoadImageFile(const std::wstring& path);

// Writes `image` in `format` with 24 bits a pixel: alpha is dropped, as a
// window shows none. Writes safely (OutputFile.h): on failure a file that was
// at `path` is kept as it was. Throws Failure(kExitWriteFailed).
void SaveImageFile(const std::wstring& path, ImageFormat format, const Image& image);

}  // namespace vistrel_view
