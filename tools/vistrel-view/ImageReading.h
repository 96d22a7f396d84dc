// Reading an image file through the Windows Imaging Component: refused by the
// size its header states before it is decoded, then turned upright as its EXIF
// orientation says. The caller's thread must have COM initialised.
#pragma once

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FileHeaders.h"
#include "Reporting.h"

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
// above 8192, and a TIFF whose chain of IFDs is damaged, are refused before
// any pixel is decoded. Throws Failure(kExitBadImage).
Image LoadImageFile(const std::wstring& path);

// The largest image the viewer takes: one Direct3D 10 texture.

// Direct3D 10's largest texture side (D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION).
constexpr uint32_t kMaxImageSide = 8192;

// Throws Failure(kExitBadImage) naming the size when a side is above
// kMaxImageSide, or is 0.
void CheckImageSize(uint32_t width, uint32_t height);

// An image turned as its EXIF orientation says, as image viewers show photos.

// The orientation (1 to 8, as EXIF numbers them) of a JPEG or TIFF frame,
// through WIC's metadata query reader; where that reader has none (Wine 8's
// JPEG decoder), from the file's own bytes. 1 for other formats, and for a
// missing or malformed tag.
uint16_t FrameOrientation(IWICBitmapFrameDecode* frame, const GUID& container, const ByteSource& file);

// The IWICBitmapFlipRotator transform that shows a stored image upright for
// `orientation` (1 to 8; anything else: none). The rotator rotates clockwise
// first and then flips, so 5 (transpose) is a quarter turn then a left-right
// flip, and 7 (transverse) three quarter turns then a left-right flip.
WICBitmapTransformOptions TransformOf(uint16_t orientation);

// The pixels of `source` (32-bit RGBA, checked for size) turned upright for
// `orientation`: through IWICBitmapFlipRotator, or, where it does not
// implement the turn (Wine 8 flips only top to bottom), by moving the pixels
// here. Throws Failure(kExitBadImage) with `what`.
Image CopyOriented(IWICImagingFactory* factory, IWICBitmapSource* source, uint16_t orientation,
                   const std::wstring& what);

// WIC's factory, for decoders and encoders. Throws Failure(code).
Microsoft::WRL::ComPtr<IWICImagingFactory> CreateImagingFactory(ExitCode code);

}  // namespace vistrel_view
