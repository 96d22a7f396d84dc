// The benchmark's sections. Each prints its figures and returns false when a
// check it makes before timing fails (then its figures would mean nothing).
#pragma once

#include "PluginLibrary.h"
#include "RealScene.h"
#include "ShaderBytes.h"

namespace vistrel_bench {

struct BenchContext {
  const vistrel_test::PluginLibrary& library;
  const ShaderBytes& shaders;
  int rounds;
  RealScene* scene;  // null without a hardware device
};

// Render on a no-op device against the hand-made frame.
bool RunNullFrameSection(const BenchContext& context);
// Frames per second on the hardware device against the hand-made frame.
bool RunDeviceFrameSection(const BenchContext& context);
// SetViewParams through a drag against the hand-made arithmetic.
bool RunViewParamsSection(const BenchContext& context);
// Initialize against creating the six objects from shader bytes in memory.
bool RunInitializeSection(const BenchContext& context);
// The DLL's own heap allocations per call.
bool RunAllocationSection(const BenchContext& context);
// Render on a no-op device against the same DLL built without its protections.
bool RunProtectionCostSection(const BenchContext& context);

}  // namespace vistrel_bench
