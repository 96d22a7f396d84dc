// The largest image the viewer takes: one Direct3D 10 texture.
#pragma once

#include <cstdint>

namespace vistrel_view {

// Direct3D 10's largest texture side (D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION).
constexpr uint32_t kMaxImageSide = 8192;

// Throws Failure(kExitBadImage) naming the size when a side is above
// kMaxImageSide, or is 0.
void CheckImageSize(uint32_t width, uint32_t height);

}  // namespace vistrel_view
