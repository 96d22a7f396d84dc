// SetImageSize, SetViewParams and FillViewConstants of the plug-in object.
#include <cstring>

#include "plugin/Vistrel.h"
#include "view/ViewMath.h"

namespace vistrel {

void Vistrel::SetImageSize(uint32_t width, uint32_t height) {
  sourceWidth = width;
  sourceHeight = height;
}

void Vistrel::SetViewParams(float newZoom, uint8_t /*hostFlag*/, int32_t cursorX, int32_t cursorY,
                            int32_t dragState, float shaderParameter) {
  zoom = newZoom;
  if (dragState == 1) {
    DragPan(zoom, {sourceWidth, sourceHeight}, {targetDesc.Width, targetDesc.Height}, lastCursorX,
            lastCursorY, cursorX, cursorY, panX, panY);
  }
  // Stored on every call, dragging or not, so a drag's first step starts from the latest position.
  lastCursorX = cursorX;
  lastCursorY = cursorY;
  // Also needed without a drag, as zooming out tightens the limit: a pan of 0.7 fits zoom 4 (limit
  // 0.75) but becomes 0.5 at zoom 2.
  ClampPan(zoom, panX, panY);
  std::memcpy(&constants.shaderParameter, &shaderParameter, sizeof shaderParameter);
}

void Vistrel::FillViewConstants() {
  // Computed per frame, since the target's size may have changed.
  const Scale scale = FitScale(zoom, {sourceWidth, sourceHeight}, {targetDesc.Width, targetDesc.Height});
  WriteViewBlocks(constants, scale, panX, panY);
}

}  // namespace vistrel
