// The source image's mip chain, made on the CPU: every level an exact box
// filter of the one above, with the colour premultiplied by alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImageReading.h"
#include "Scene.h"

namespace vistrel_view {

// How many levels a full chain of a width x height texture has, down to 1 x 1.
uint32_t MipLevelCount(uint32_t width, uint32_t height);

// Levels 1 and below, 8-bit RGBA each, rows packed, all in one block.
struct MipChain {
  struct Level {
    uint32_t width, height;
    size_t offset;  // of the level's first byte in `rgba`
  };
  std::vector<Level> levels;  // level 1 first
  std::vector<uint8_t> rgba;
};

// Each level is the area average of the unrounded level above, rounded to 8
// bits once. A level's side is max(1, floor(side / 2)); along an odd side of
// 2m + 1 texels each of the m new texels averages the 2 + 1/m old ones under
// it, so three taps weighted (m - i, m, i + 1) / (2m + 1): still the exact
// area average, with no texel counted twice or left out. The averages are of
// the colour premultiplied by alpha, so a transparent texel's colour weighs
// nothing; with kLinearLight they are of light, encoded again as sRGB once.
// `image` holds straight alpha, as decoded.
// A large image's levels are made in bands of rows on up to `maxThreads`
// threads (0: as many as the machine has processors, up to 8); the texels are
// the same however many.
MipChain BuildLowerMipLevels(const Image& image, Filtering filtering, uint32_t maxThreads = 0);

// Premultiplies the colour of `image` by its alpha, in place and in the same
// terms as BuildLowerMipLevels, which must have read it before.
void PremultiplyAlpha(Image& image, Filtering filtering);

}  // namespace vistrel_view
