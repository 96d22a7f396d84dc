/*
 * Times the plug-in's Render against the hand-made frame on the hardware device, after showing
 * that both give the same pixels. Both sides take the same view steps and draw into the same
 * target, so each result is read back before the other side draws. The goal for the ratio is only
 * printed; a missing device, a failed setup or differing pixels make the section return false.
 */
#include <cstdio>
#include <vector>

#include "HandFrame.h"
#include "Measure.h"
#include "Scenario.h"
#include "Sections.h"

namespace vistrel_bench {
namespace {

// Indexes `b` by the size of `a`, so the caller compares the sizes first.
size_t CountDifferent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

// The top byte is masked off: 0xFF000000 counts as black, 0xFF000001 as lit.
size_t CountLit(const std::vector<uint32_t>& pixels) {
  size_t count = 0;
  for (uint32_t p : pixels) count += (p & 0x00FFFFFFu) != 0;
  return count;
}

}  // namespace

bool RunDeviceFrameSection(const BenchContext& context) {
  constexpr int kFrames = 50;  // per batch, then one pixel is read back
  std::printf("b. Frame on the hardware device (%ux%u target, %ux%u source)\n", kTargetWidth, kTargetHeight,
              kSourceWidth, kSourceHeight);
  if (!context.scene) {
    std::printf("   skipped: no hardware device\n\n");
    return false;
  }
  RealScene& s = *context.scene;
  ID3D10Device* const device = s.device.Get();
  vistrel_test::PluginPtr plugin = context.library.Create();
  HandFrame hand;
  if (plugin->Initialize(device) != S_OK || FAILED(CreateHandObjects(device, context.shaders, hand.objects))) {
    std::printf("   setup failed\n");
    return false;
  }
  const auto drawPlugin = [&] {
    plugin->Render(device, s.target.Get(), s.source.Get(), s.sampler.Get(), s.targetView.Get(), 0, 0, 0, 0);
  };
  const auto drawHand = [&] { DrawHandFrame(hand, device, s.target.Get(), s.source.Get(), s.sampler.Get(), s.targetView.Get()); };

  SetSourceSize(*plugin);
  SetSourceSize(hand.view);
  // These frames come before the view steps because a drag divides by the target's size, which the
  // hand-made view learns only in DrawHandFrame.
  drawPlugin();
  drawHand();
  ApplyViewSteps(*plugin);
  ApplyViewSteps(hand.view);
  drawPlugin();
  const std::vector<uint32_t> pluginPixels = ReadTarget(s);
  drawHand();
  const std::vector<uint32_t> handPixels = ReadTarget(s);
  // ReadTarget returns an empty vector on failure. Unequal sizes count as one difference, which is
  // enough to fail the check.
  const size_t different = pluginPixels.size() == handPixels.size() ? CountDifferent(pluginPixels, handPixels) : 1;
  if (pluginPixels.empty() || CountLit(pluginPixels) == 0 || different != 0) {
    std::printf("   the hand-made frame is not the plug-in's (%zu of %zu pixels differ, %zu lit)\n", different,
                pluginPixels.size(), CountLit(pluginPixels));
    return false;
  }
  std::printf("   check: both sides draw the same %zu pixels (%zu of them not black)\n", pluginPixels.size(),
              CountLit(pluginPixels));

  const Comparison m = Interleave(
      context.rounds, kFrames,
      [&](int n) {
        // The wait makes the batch include the device's work, not just the queueing of calls. Its
        // cost is shared by the 50 frames, equally on both sides.
        for (int i = 0; i < n; ++i) drawPlugin();
        WaitForFrames(s);
      },
      [&](int n) {
        for (int i = 0; i < n; ++i) drawHand();
        WaitForFrames(s);
      });
  // Frames per second, plug-in over hand-made: the inverse of the time ratio.
  const double ratio = 1.0 / m.Ratio();
  std::printf("   plug-in    %8.1f frames per second\n", 1.0 / m.first);
  std::printf("   hand-made  %8.1f frames per second\n", 1.0 / m.second);
  // Inverting swaps the ends of the range: a high time ratio of 1.25 becomes the low fps ratio,
  // 0.8.
  std::printf("   ratio      %8.3f plug-in / hand-made fps, middle half of the rounds %.3f to %.3f (goal at least 0.97: %s)\n\n",
              ratio, 1.0 / m.HighRatio(), 1.0 / m.LowRatio(), ratio >= 0.97 ? "met" : "missed");
  return true;
}

}  // namespace vistrel_bench
