// The headless render target and reading its pixels back.
#pragma once

#include <cstdint>

#include "RenderTarget.h"
#include "WicImage.h"

namespace vistrel_view {

// An R8G8B8A8 texture of the given size. Throws Failure(kExitNoDevice).
RenderTarget CreateOffscreenTarget(ID3D10Device* device, uint32_t width, uint32_t height);

// Copies `texture` (R8G8B8A8) through a staging texture into memory.
// Throws Failure(kExitNoDevice).
Image ReadBack(ID3D10Device* device, ID3D10Texture2D* texture);

}  // namespace vistrel_view
