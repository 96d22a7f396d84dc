#include "view/ViewMath.h"

#include <cmath>
#include <cstring>

namespace vistrel {
namespace {

// One axis's share of a drag; the parentheses fix the rounding order.
float PanStep(float cursorStep, float targetExtent, float fit, float zoom) {
  return (((cursorStep / targetExtent) * fit) * 2.0f) / zoom;
}

void Clamp(float& pan, float limit) {
  if (pan > limit) {
    pan = limit;
  } else if (-limit > pan) {
    pan = -limit;
  }
}

}  // namespace

float ToFloat(uint32_t value) {
  // Through double, which holds every 32-bit value exactly: one rounding.
  return static_cast<float>(static_cast<double>(value));
}

Scale FitScale(float zoom, Size source, Size target) {
  const float targetAspect = ToFloat(target.width) / ToFloat(target.height);
  const float sourceAspect = ToFloat(source.width) / ToFloat(source.height);
  if (sourceAspect > targetAspect) {
    const float inverseSourceAspect = ToFloat(source.height) / ToFloat(source.width);
    return {zoom, zoom * (inverseSourceAspect / (1.0f / targetAspect))};
  }
  return {zoom * (sourceAspect / targetAspect), zoom};
}

void DragPan(float zoom, Size source, Size target, int32_t previousX, int32_t previousY,
             int32_t cursorX, int32_t cursorY, float& panX, float& panY) {
  const float sourceAspect = ToFloat(source.width) / ToFloat(source.height);
  const float width = ToFloat(target.width);
  const float height = ToFloat(target.height);
  const float targetAspect = width / height;
  const float ratio = targetAspect / sourceAspect;
  float fitX = 1.0f;
  float fitY = 1.0f;
  if (targetAspect >= sourceAspect) {
    fitX = ratio;
  } else {
    fitY = 1.0f / ratio;
  }

  // The cursor difference wraps modulo 2^32 and reads as signed.
  const auto stepX = static_cast<int32_t>(static_cast<uint32_t>(previousX) - static_cast<uint32_t>(cursorX));
  const auto stepY = static_cast<int32_t>(static_cast<uint32_t>(previousY) - static_cast<uint32_t>(cursorY));

  // A NaN pan would stay NaN for good (the clamp cannot catch it), so an axis
  // whose step gives NaN keeps its value instead.
  const float newX = PanStep(static_cast<float>(stepX), width, fitX, zoom) + panX;
  if (!std::isnan(newX)) panX = newX;
  const float newY = PanStep(static_cast<float>(stepY), height, fitY, zoom) + panY;
  if (!std::isnan(newY)) panY = newY;
}

void ClampPan(float zoom, float& panX, float& panY) {
  const float inverse = 1.0f / zoom;
  float limit = (zoom - 1.0f) * inverse;
  // Below zoom 1 the limit is negative and the two tests would throw the pan
  // from bound to bound on every call; the image stays centred instead.
  if (limit < 0.0f) limit = 0.0f;
  Clamp(panX, limit);
  Clamp(panY, limit);
}

void WriteViewBlocks(ViewConstants& constants, Scale scale, float panX, float panY) {
  // Every frame rewrites the whole blocks, so no stale value can survive.
  static constexpr ViewConstants kFixed = {
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -0.0f, 0, 0, -1, 0},
      0, 0, 0, 0};
  // Block by block: clang copies 64 bytes inline, but calls the C runtime's
  // memcpy for the 192 bytes of all three at once.
  std::memcpy(constants.world, kFixed.world, sizeof kFixed.world);
  std::memcpy(constants.view, kFixed.view, sizeof kFixed.view);
  std::memcpy(constants.projection, kFixed.projection, sizeof kFixed.projection);
  constants.world[3] = panX;
  constants.world[7] = panY;
  constants.projection[0] = scale.x;
  constants.projection[5] = scale.y;
}

}  // namespace vistrel
