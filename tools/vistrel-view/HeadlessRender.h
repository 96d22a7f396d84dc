// --out: one frame rendered offscreen and saved in the format --out names.
#pragma once

#include "CommandLine.h"
#include "DeviceScene.h"
#include "RenderingPipelinePlugin.h"

namespace vistrel_view {

// `plugin` must be initialised. Throws Failure.
void RenderToFile(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options);

}  // namespace vistrel_view
