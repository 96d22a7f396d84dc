// The file formats --out writes, told by the file name's extension.
#pragma once

#include <optional>
#include <string>

namespace vistrel_view {

enum class ImageFormat { kPng, kJpeg, kBmp, kTiff };

// The JPEG encoder's quality, from 0 to 1; UsageText() states it.
constexpr float kJpegQuality = 0.95f;

// .png, .jpg or .jpeg, .bmp, .tif or .tiff, in any case; none for any other
// name.
std::optional<ImageFormat> ImageFormatOfName(const std::wstring& path);

}  // namespace vistrel_view
