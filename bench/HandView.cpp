/*
 * Keeps zoom, pan and the last cursor position between calls and turns them into the shader
 * record. The source and target sizes must be in the view before a drag or a record, since both
 * divide by them. Regrouping the float operations could change their rounding and so the record's
 * bits.
 */
#include "HandView.h"

#include <cmath>

namespace vistrel_bench {
namespace {

// Through double, so that every 32-bit value rounds once.
float Float(uint32_t n) { return static_cast<float>(static_cast<double>(n)); }

// With equal aspects, zoom 2 and a target 1000 wide, moving the cursor from x 500 to 400 adds 100
// / 1000 * 2 / 2 = 0.1 to panX.
void Drag(HandView& v, int32_t cursorX, int32_t cursorY) {
  const float sourceAspect = Float(v.sourceWidth) / Float(v.sourceHeight);
  const float width = Float(v.targetWidth);
  const float height = Float(v.targetHeight);
  const float targetAspect = width / height;
  const float ratio = targetAspect / sourceAspect;
  const float fitX = targetAspect >= sourceAspect ? ratio : 1.0f;
  const float fitY = targetAspect >= sourceAspect ? 1.0f : 1.0f / ratio;
  // Subtracted as unsigned so that far-apart positions wrap around instead of overflowing a signed
  // integer, which would be undefined.
  const float stepX = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(v.lastX) - static_cast<uint32_t>(cursorX)));
  const float stepY = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(v.lastY) - static_cast<uint32_t>(cursorY)));
  const float x = (((stepX / width) * fitX) * 2.0f) / v.zoom + v.panX;
  const float y = (((stepY / height) * fitY) * 2.0f) / v.zoom + v.panY;
  // A NaN, such as 0 / 0 from an unset size, leaves the old pan in place.
  if (!std::isnan(x)) v.panX = x;
  if (!std::isnan(y)) v.panY = y;
}

void Clamp(float& pan, float limit) {
  if (pan > limit) {
    pan = limit;
  } else if (-limit > pan) {
    pan = -limit;
  }
}

}  // namespace

void HandSetViewParams(HandView& view, float zoom, int32_t cursorX, int32_t cursorY, int32_t dragState,
                       float shaderParameter) {
  view.zoom = zoom;
  // Has to run before lastX and lastY are overwritten, as it needs the step between the two
  // positions.
  if (dragState == 1) Drag(view, cursorX, cursorY);
  view.lastX = cursorX;
  view.lastY = cursorY;
  // Zoom 2 allows a pan of 0.5 either way and zoom 4 one of 0.75. Zoom 1 or less allows none, so
  // the pan returns to 0.
  float limit = (zoom - 1.0f) * (1.0f / zoom);
  if (limit < 0.0f) limit = 0.0f;
  Clamp(view.panX, limit);
  Clamp(view.panY, limit);
  view.shaderParameter = shaderParameter;
}

void HandFillRecord(const HandView& v, HandRecord& record) {
  const float targetAspect = Float(v.targetWidth) / Float(v.targetHeight);
  const float sourceAspect = Float(v.sourceWidth) / Float(v.sourceHeight);
  float scaleX = v.zoom;
  float scaleY = v.zoom;
  // A 2:1 source on a 1:1 target keeps the full width and halves scaleY.
  if (sourceAspect > targetAspect) {
    scaleY = v.zoom * ((Float(v.sourceHeight) / Float(v.sourceWidth)) / (1.0f / targetAspect));
  } else {
    scaleX = v.zoom * (sourceAspect / targetAspect);
  }
  record = HandRecord{
      {1, 0, 0, v.panX, 0, 1, 0, v.panY, 0, 0, 1, 0, 0, 0, 0, 1},
      {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1},
      {scaleX, 0, 0, 0, 0, scaleY, 0, 0, 0, 0, -1, -0.0f, 0, 0, -1, 0},
      0.0f,
      v.shaderParameter,
      0,
      0,
  };
}

}  // namespace vistrel_bench
