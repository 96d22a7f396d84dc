// An image turned as its EXIF orientation says, as image viewers show photos.
#pragma once

#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WicImage.h"

namespace vistrel_view {

// The orientation (1 to 8, as EXIF numbers them) of a JPEG or TIFF frame,
// through WIC's metadata query reader; where that reader has none (Wine 8's
// JPEG decoder), from the file's own bytes. 1 for other formats, and for a
// missing or malformed tag.
uint16_t FrameOrientation(IWICBitmapFrameDecode* frame, const GUID& container, const std::vector<uint8_t>& fileStart);

// The pixels of `source` (32-bit RGBA, checked for size) turned upright for
// `orientation`: through IWICBitmapFlipRotator, or, where it does not
// implement the turn (Wine 8 flips only top to bottom), by moving the pixels
// here. Throws Failure(kExitBadImage) with `what`.
Image CopyOriented(IWICImagingFactory* factory, IWICBitmapSource* source, uint16_t orientation,
                   const std::wstring& what);

}  // namespace vistrel_view
