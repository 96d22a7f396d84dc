/*
 * Compares the processor time of the plug-in's Render with that of the hand-made frame on a device
 * that does no drawing. Each side first creates its objects on a recording device of its own,
 * where the frames are checked to be the same. Timing then moves both to one shared null device,
 * which works because the device is an argument of each frame. A missed goal is only printed and
 * does not change the result.
 */
#include <cstdio>

#include "FakeObjects.h"
#include "HandFrame.h"
#include "Measure.h"
#include "NullDevice.h"
#include "RecordingDevice.h"
#include "SameFrame.h"
#include "Scenario.h"
#include "Sections.h"

namespace vistrel_bench {

bool RunNullFrameSection(const BenchContext& context) {
  using namespace vistrel_test;
  constexpr int kFrames = 20000;
  std::printf("a. Frame on a no-op device (%ux%u target)\n", kTargetWidth, kTargetHeight);

  // Both sides create their objects on recording devices, where their frames
  // are compared; then both draw on the same null device.
  RecordingDevice pluginDevice;
  RecordingDevice handDevice;
  FakeTexture2D pluginTarget("target", kTargetWidth, kTargetHeight, &pluginDevice);
  FakeTexture2D handTarget("target", kTargetWidth, kTargetHeight, &handDevice);
  FakeShaderResourceView source("source");
  FakeSamplerState sampler("sampler");
  FakeRenderTargetView targetView("targetView");
  PluginPtr plugin = context.library.Create();
  HandFrame hand;
  if (plugin->Initialize(&pluginDevice) != S_OK || FAILED(CreateHandObjects(&handDevice, context.shaders, hand.objects))) {
    std::printf("   setup failed\n");
    return false;
  }
  SetSourceSize(*plugin);
  SetSourceSize(hand.view);
  // The result is ignored here. This first frame gives the hand-made view its target size, which
  // the drags among the view steps divide by.
  CompareFrames(*plugin, pluginDevice, pluginTarget, hand, handDevice, handTarget, &source, &sampler, &targetView);
  ApplyViewSteps(*plugin);
  ApplyViewSteps(hand.view);
  const FrameComparison check =
      CompareFrames(*plugin, pluginDevice, pluginTarget, hand, handDevice, handTarget, &source, &sampler, &targetView);
  if (!check.same) {
    std::printf("   the hand-made frame is not the plug-in's: %s\n", check.difference.c_str());
    return false;
  }
  std::printf("   check: the same 15 device calls and 208-byte record; target GetDesc per frame: plug-in %u, hand-made %u\n",
              check.pluginGetDescs, check.handGetDescs);

  NullDevice null;
  FakeTexture2D target("target", kTargetWidth, kTargetHeight);
  // Without this the compiler could see that the device is a NullDevice and drop the virtual calls
  // that are to be timed.
  ID3D10Device* const device = Opaque<ID3D10Device*>(&null);
  // The timed loop ignores Render's result, so one call is checked beforehand; a Render that
  // failed early would otherwise pass for a fast one.
  if (plugin->Render(device, &target, &source, &sampler, &targetView, 0, 0, 0, 0) != S_OK) {
    std::printf("   Render failed on the null device\n");
    return false;
  }
  const Comparison m = Interleave(
      context.rounds, kFrames,
      [&](int n) {
        for (int i = 0; i < n; ++i) plugin->Render(device, &target, &source, &sampler, &targetView, 0, 0, 0, 0);
      },
      [&](int n) {
        // The view no longer changes, so each timed frame computes and uploads the same record.
        for (int i = 0; i < n; ++i) DrawHandFrame(hand, device, &target, &source, &sampler, &targetView);
      });
  std::printf("   plug-in    %8.1f ns per frame\n", m.first * 1e9);
  std::printf("   hand-made  %8.1f ns per frame\n", m.second * 1e9);
  std::printf("   ratio      %8.3f plug-in / hand-made, middle half of the rounds %.3f to %.3f (goal at most 1.10: %s)\n\n",
              m.Ratio(), m.LowRatio(), m.HighRatio(), m.Ratio() <= 1.10 ? "met" : "missed");
  return true;
}

}  // namespace vistrel_bench
