// The quad: four corners spanning -1..1 on both axes, two triangles.
#pragma once

#include <cstdint>

#include "containers/ByteBuffer.h"

namespace vistrel {

struct QuadVertex {
  float position[3];
  float texcoord[2];
};
static_assert(sizeof(QuadVertex) == 20, "vertices are 20 tightly packed bytes");

constexpr uint32_t kQuadIndexCount = 6;

// Fills the 80 vertex bytes and the 12 index bytes (16-bit indices). u runs
// from 0 at x = +1 to 1 at x = -1, v from 0 at y = +1 to 1 at y = -1, which
// the view block's mirrored x turns into an upright, unmirrored image. False
// when the memory for them cannot be had.
bool BuildQuadGeometry(ByteBuffer& vertexBytes, ByteBuffer& indexBytes);

}  // namespace vistrel
