#include "render/QuadGeometry.h"

#include <cstring>

namespace vistrel {

bool BuildQuadGeometry(ByteBuffer& vertexBytes, ByteBuffer& indexBytes) {
  const QuadVertex vertices[4] = {
      {{1, 1, 0}, {0, 0}},
      {{-1, 1, 0}, {1, 0}},
      {{-1, -1, 0}, {1, 1}},
      {{1, -1, 0}, {0, 1}},
  };
  const uint16_t indices[kQuadIndexCount] = {0, 1, 2, 0, 2, 3};
  if (!vertexBytes.resize(sizeof vertices) || !indexBytes.resize(sizeof indices)) return false;
  std::memcpy(vertexBytes.data(), vertices, sizeof vertices);
  std::memcpy(indexBytes.data(), indices, sizeof indices);
  return true;
}

}  // namespace vistrel
