// Window mode: the image in a resizable window, panned by left-button drags
// and zoomed by the mouse wheel.
#pragma once

#include "CommandLine.h"
#include "DeviceScene.h"
#include "RenderingPipelinePlugin.h"

namespace vistrel_view {

// Runs until the window is closed. `plugin` must be initialised.
// Throws Failure.
void RunWindow(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options);

}  // namespace vistrel_view
