// The headless render target and reading its pixels back.
#pragma once

#include <cstdint>

#include "RenderTarget.h"
#include "WicImage.h"

namespace vistrel_view {

// A texture of the given size and format (R8G8B8A8, _SRGB or not).
// Throws Failure(kExitNoDevice).
RenderTarget CreateOffscreenTarget(ID3D10Device* device, uint32_t width, uint32_t height, DXGI_FORMAT format);

// Copies `texture` (R8G8B8A8, _SRGB or not) through a staging texture into
// memory: the bytes as stored, which for _SRGB are the encoded values a
// screen shows. Throws Failure(kExitNoDevice).
Image ReadBack(ID3D10Device* device, ID3D10Texture2D* texture);

}  // namespace vistrel_view
