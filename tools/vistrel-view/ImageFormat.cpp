/*
 * Picks the output format from the text after the path's last dot, in lower case.
 */
#include "ImageFormat.h"

#include <cwctype>

namespace vistrel_view {

std::optional<ImageFormat> ImageFormatOfName(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t separator = path.find_last_of(L"\\/");
  // A dot before the last separator belongs to a folder, so "out.d\frame" has no extension, while
  // "out.d\frame.PNG" gives kPng.
  if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator)) return std::nullopt;
  std::wstring extension = path.substr(dot + 1);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  if (extension == L"png") return ImageFormat::kPng;
  if (extension == L"jpg" || extension == L"jpeg") return ImageFormat::kJpeg;
  if (extension == L"bmp") return ImageFormat::kBmp;
  if (extension == L"tif" || extension == L"tiff") return ImageFormat::kTiff;
  return std::nullopt;
}

}  // namespace vistrel_view
