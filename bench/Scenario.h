// What every section draws: a 4:3 source image in a 16:9 target, zoomed in
// and dragged a little, given alike to the plug-in and to the hand-made side.
#pragma once

#include <cstdint>

#include "HandView.h"
#include "RenderingPipelinePlugin.h"

namespace vistrel_bench {

constexpr uint32_t kSourceWidth = 1600;
constexpr uint32_t kSourceHeight = 1200;
constexpr uint32_t kTargetWidth = 1920;
constexpr uint32_t kTargetHeight = 1080;

struct ViewStep {
  float zoom;
  int32_t cursorX;
  int32_t cursorY;
  int32_t dragState;
  float shaderParameter;
};

// A press, then a drag; given after a first frame, so the target's size is known.
constexpr ViewStep kViewSteps[] = {{2.0f, 900, 500, 0, 0.5f}, {2.0f, 780, 430, 1, 0.5f}};

inline void SetSourceSize(IRenderingPipelinePlugin& plugin) { plugin.SetImageSize(kSourceWidth, kSourceHeight); }
inline void SetSourceSize(HandView& view) {
  view.sourceWidth = kSourceWidth;
  view.sourceHeight = kSourceHeight;
}

inline void ApplyViewSteps(IRenderingPipelinePlugin& plugin) {
  for (const ViewStep& s : kViewSteps) plugin.SetViewParams(s.zoom, 0, s.cursorX, s.cursorY, s.dragState, s.shaderParameter);
}
inline void ApplyViewSteps(HandView& view) {
  for (const ViewStep& s : kViewSteps) HandSetViewParams(view, s.zoom, s.cursorX, s.cursorY, s.dragState, s.shaderParameter);
}

}  // namespace vistrel_bench
