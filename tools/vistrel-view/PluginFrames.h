// The host's side of the plug-in's life: set it up once, then draw frames.
#pragma once

#include "DeviceScene.h"
#include "RenderTarget.h"
#include "RenderingPipelinePlugin.h"

namespace vistrel_view {

// Hands the image size and the zoom to `plugin`, then initialises it on the
// scene's device. Throws Failure(kExitInitializeFailed).
void InitializePlugin(IRenderingPipelinePlugin& plugin, const Scene& scene, float zoom);

// Sets the scene's blend state, then one Render call draws the scene's source
// into `target` (made in scene.targetFormat) with the smooth sampler, or with
// the pixel view's. Throws Failure(kExitRenderFailed).
void RenderFrame(IRenderingPipelinePlugin& plugin, const Scene& scene, const RenderTarget& target, bool pixelView);

}  // namespace vistrel_view
