// The constant record both shaders read from constant-buffer slot 0. It is
// uploaded byte for byte: three 4x4 blocks stored row by row, then a tail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

struct ViewConstants {
  float world[16];
  float view[16];
  float projection[16];
  float reserved0;        // always 0
  float shaderParameter;  // the host's value, copied bit for bit
  uint32_t reserved1;     // always 0
  uint32_t reserved2;     // always 0
};

static_assert(sizeof(ViewConstants) == 208, "the shaders expect a 208-byte record");
static_assert(sizeof(ViewConstants) % 16 == 0, "constant buffers are sized in 16-byte registers");
static_assert(offsetof(ViewConstants, view) == 64 && offsetof(ViewConstants, projection) == 128,
              "blocks at bytes 0, 64 and 128");
static_assert(offsetof(ViewConstants, shaderParameter) == 196, "shader parameter at byte 196");

}  // namespace vistrel
