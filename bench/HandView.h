// The benchmark's own view arithmetic, written out for the hand-made side:
// the drag's pan and its clamp, the fitted scale and the 208-byte record the
// shaders read. Same single-precision operations in the same order as the
// plug-in's, so the records agree bit for bit (checked before timing).
#pragma once

#include <cstdint>

namespace vistrel_bench {

struct HandRecord {
  float world[16];
  float view[16];
  float projection[16];
  float reserved0;
  float shaderParameter;
  uint32_t reserved1;
  uint32_t reserved2;
};
static_assert(sizeof(HandRecord) == 208, "the shaders read 208 bytes");

struct HandView {
  uint32_t sourceWidth = 0;
  uint32_t sourceHeight = 0;
  uint32_t targetWidth = 0;
  uint32_t targetHeight = 0;
  float zoom = 0.0f;
  int32_t lastX = 0;
  int32_t lastY = 0;
  float panX = 0.0f;
  float panY = 0.0f;
  float shaderParameter = 0.0f;
};

// What the plug-in's SetViewParams does to its state.
void HandSetViewParams(HandView& view, float zoom, int32_t cursorX, int32_t cursorY, int32_t dragState,
                       float shaderParameter);

// The record for `view`.
void HandFillRecord(const HandView& view, HandRecord& record);

}  // namespace vistrel_bench
