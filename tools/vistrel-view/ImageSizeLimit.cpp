/*
 * Tests both sides for zero first and for the upper limit second, with the size text built up
 * front for either message.
 */
#include "ImageSizeLimit.h"

#include <string>

#include "Failure.h"

namespace vistrel_view {

void CheckImageSize(uint32_t width, uint32_t height) {
  const std::wstring size = std::to_wstring(width) + L"x" + std::to_wstring(height);
  if (width == 0 || height == 0) throw Failure{kExitBadImage, L"the image is " + size + L" pixels, which is none"};
  // Exactly 8192 passes; 8193 throws.
  if (width > kMaxImageSide || height > kMaxImageSide) {
    throw Failure{kExitBadImage,
                  L"the image is " + size + L" pixels; Direct3D 10 textures have at most 8192 a side"};
  }
}

}  // namespace vistrel_view
