// No heap allocation by the DLL per frame: its own calls of the C runtime's
// and the Win32 heap's allocation functions, counted through its import
// address table (AllocationCounter.h), while it draws and follows drags.
#include "AllocationCounter.h"
#include "CellScene.h"
#include "Checks.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

Verdict NoAllocationPerFrame(CheckContext& context) {
  ID3D10Device* device = context.device.Get();
  vistrel_test::AllocationCounter counter(context.library.module());
  if (!counter.Hooks("malloc")) return Fail("the library imports no malloc: its allocations cannot be counted");
  const vistrel_test::Size source = {160, 80};
  const CellScene scene = MakeCellScene(device, source, {120, 120});
  counter.Reset();
  const vistrel_test::PluginPtr plugin = InitializedObject(context.library, device);
  // Initialize reads the shader files into memory: seeing it proves the count.
  if (counter.Allocations() == 0)
    return Fail("Initialize allocated nothing that the count saw: it would prove nothing");
  ModelledView view(*plugin);
  view.SetImageSize(source.width, source.height);
  view.SetViewParams(3.0f, 60, 60, 0);
  const Verdict first = DrawAndCompare(device, context.sampler.Get(), view, scene);
  if (first.outcome != Outcome::kOk) return first;

  counter.Reset();
  const unsigned frames = context.Count(1000, 200);
  for (unsigned i = 0; i < frames; ++i) {
    view.SetViewParams(3.0f, 60 + static_cast<int32_t>(i % 40), 60 - static_cast<int32_t>(i % 30), 1);
    const HRESULT hr = view.Render(device, scene.target.texture.Get(), scene.source.view.Get(), context.sampler.Get(),
                                   scene.target.view.Get());
    if (hr != S_OK) return Fail(Format("Render returned 0x%08lX", static_cast<unsigned long>(hr)));
  }
  const long allocations = counter.Allocations(), frees = counter.Frees();
  if (allocations != 0 || frees != 0) {
    return Fail(Format("%ld allocations and %ld frees by the DLL in %u frames with drags", allocations, frees, frames));
  }
  // The frames were real: the last one shows the image where the drags left it.
  return DrawAndCompare(device, context.sampler.Get(), view, scene);
}

}  // namespace

void AddAllocationCheck(std::vector<Check>& checks) {
  checks.push_back({"no-allocation-per-frame", NoAllocationPerFrame});
}

}  // namespace vistrel_selftest
