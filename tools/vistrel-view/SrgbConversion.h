// The sRGB transfer function (IEC 61966-2-1) between 8-bit encoded values and
// linear light in [0, 1].
#pragma once

#include <cstdint>

namespace vistrel_view {

// Exact to float precision, from a table.
float SrgbToLinear(uint8_t encoded);

// The nearest 8-bit encoding of `linear` (clamped to [0, 1]): the value a
// Direct3D _SRGB render target stores for it.
uint8_t LinearToSrgb(float linear);

}  // namespace vistrel_view
