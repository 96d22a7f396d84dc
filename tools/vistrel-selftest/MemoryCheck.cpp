// Memory flat over many frames. The device grows by itself as it draws (a
// driver's queues and caches), so the same frames are first drawn without
// the plug-in, by the same device calls on the objects its Render left bound
// (BoundFrame.h); the plug-in's frames may grow the process by that much,
// and 1 MiB besides, far below what a leak of a device object or of an
// allocation per frame adds over 10,000 frames.
#include <algorithm>

#include "BoundFrame.h"
#include "CellScene.h"
#include "Checks.h"
#include "ProcessUsage.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

constexpr int64_t kTolerance = 1 << 20;
// Frames queue no deeper than a host's Present lets them.
constexpr unsigned kFramesInFlight = 3;

Verdict MemoryFlat(CheckContext& context) {
  ID3D10Device* device = context.device.Get();
  const vistrel_test::Size source = {16, 16};
  const CellScene scene = MakeCellScene(device, source, {32, 32});
  const vistrel_test::PluginPtr plugin = InitializedObject(context.library, device);
  ModelledView view(*plugin);
  view.SetImageSize(source.width, source.height);
  view.SetViewParams(1.0f, 0, 0, 0);
  const Verdict first = DrawAndCompare(device, context.sampler.Get(), view, scene);
  if (first.outcome != Outcome::kOk) return first;

  const unsigned warmUp = context.Count(2000, 100), frames = context.Count(10000, 400);
  unsigned queued = 0;
  const auto present = [&] {
    device->Flush();
    if (++queued % kFramesInFlight == 0) vistrel_test::ReadBack(device, scene.target);
  };
  // The device's own growth over the same number of frames.
  int64_t deviceGrowth = 0;
  {
    vistrel_test::BoundFrame bound(device);
    for (unsigned i = 0; i < warmUp; ++i) bound.Draw(), present();
    vistrel_test::ReadBack(device, scene.target);
    const int64_t before = vistrel_test::MeasurePrivateBytes();
    for (unsigned i = 0; i < frames; ++i) bound.Draw(), present();
    vistrel_test::ReadBack(device, scene.target);
    deviceGrowth = std::max<int64_t>(0, vistrel_test::MeasurePrivateBytes() - before);
  }
  const auto render = [&] {
    const HRESULT hr = view.Render(device, scene.target.texture.Get(), scene.source.view.Get(), context.sampler.Get(),
                                   scene.target.view.Get());
    present();
    return hr;
  };
  for (unsigned i = 0; i < warmUp; ++i) {
    if (render() != S_OK) return Fail("Render failed while warming up");
  }
  vistrel_test::ReadBack(device, scene.target);
  const int64_t before = vistrel_test::MeasurePrivateBytes();
  for (unsigned i = 0; i < frames; ++i) {
    if (render() != S_OK) return Fail(Format("Render failed at frame %u", i + 1));
  }
  vistrel_test::ReadBack(device, scene.target);
  const int64_t growth = vistrel_test::MeasurePrivateBytes() - before;
  if (growth > kTolerance + deviceGrowth) {
    return Fail(
        Format("the process grew by %lld bytes over %u frames; the same frames without the plug-in grew it "
               "by %lld",
               static_cast<long long>(growth), frames, static_cast<long long>(deviceGrowth)));
  }
  return DrawAndCompare(device, context.sampler.Get(), view, scene);
}

}  // namespace

void AddMemoryCheck(std::vector<Check>& checks) { checks.push_back({"memory-flat", MemoryFlat}); }

}  // namespace vistrel_selftest
