/*
 * Lays out the quad's corners and indices as raw bytes, ready for buffer creation.
 */
#include "render/QuadGeometry.h"

#include <cstring>

namespace vistrel {

void BuildQuadGeometry(std::vector<uint8_t>& vertexBytes, std::vector<uint8_t>& indexBytes) {
  const QuadVertex vertices[4] = {
      {{1, 1, 0}, {0, 0}},
      {{-1, 1, 0}, {1, 0}},
      {{-1, -1, 0}, {1, 1}},
      {{1, -1, 0}, {0, 1}},
  };
  // Counter-clockwise as stored; the view block's mirrored x makes both triangles clockwise,
  // Direct3D's default front face.
  const uint16_t indices[kQuadIndexCount] = {0, 1, 2, 0, 2, 3};
  vertexBytes.resize(sizeof vertices);
  indexBytes.resize(sizeof indices);
  std::memcpy(vertexBytes.data(), vertices, sizeof vertices);
  std::memcpy(indexBytes.data(), indices, sizeof indices);
}

}  // namespace vistrel
