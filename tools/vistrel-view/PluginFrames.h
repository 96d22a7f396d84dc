// The host's side of the plug-in's life: set it up once, then draw frames.
#pragma once

#include "DeviceScene.h"
#include "RenderTarget.h"
#include "RenderingPipelinePlugin.h"
#include "WicImage.h"

namespace vistrel_view {

// Hands the image size and the zoom to `plugin`, then initialises it on the
// scene's device. Throws Failure(kExitInitializeFailed).
void InitializePlugin(IRenderingPipelinePlugin& plugin, const Scene& scene, const Image& image, float zoom);

// One Render call drawing the scene's source into `target`.
// Throws Failure(kExitRenderFailed).
void RenderFrame(IRenderingPipelinePlugin& plugin, const Scene& scene, const RenderTarget& target);

}  // namespace vistrel_view
