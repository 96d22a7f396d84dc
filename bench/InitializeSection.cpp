#include <cstdio>

#include "HandObjects.h"
#include "Measure.h"
#include "Sections.h"

namespace vistrel_bench {

bool RunInitializeSection(const BenchContext& context) {
  constexpr int kCalls = 20;
  std::printf("d. Initialize on the hardware device, again and again\n");
  if (!context.scene) {
    std::printf("   skipped: no hardware device\n\n");
    return false;
  }
  ID3D10Device* const device = context.scene->device.Get();
  vistrel_test::PluginPtr plugin = context.library.Create();
  HandObjects objects;
  int failures = 0;
  // Each call replaces, and so releases, what the one before created.
  const Comparison m = Interleave(
      context.rounds, kCalls,
      [&](int n) {
        for (int i = 0; i < n; ++i) failures += plugin->Initialize(device) != S_OK;
      },
      [&](int n) {
        for (int i = 0; i < n; ++i) failures += FAILED(CreateHandObjects(device, context.shaders, objects));
      });
  if (failures) {
    std::printf("   %d calls failed\n\n", failures);
    return false;
  }
  // What reading the two files costs, as the plug-in must and the other side
  // need not, measured with this program's own reads.
  const double read = MedianSecondsPerCall(context.rounds, kCalls, [&](int n) {
    for (int i = 0; i < n; ++i) {
      ShaderBytes shaders;
      failures += !ReadShaderBytes(shaders);
    }
  });
  std::printf("   plug-in Initialize          %10.0f ns per call\n", m.first * 1e9);
  std::printf("   six objects from memory     %10.0f ns per call\n", m.second * 1e9);
  std::printf("   ratio                       %10.3f plug-in / from memory, middle half of the rounds %.3f to %.3f\n",
              m.Ratio(), m.LowRatio(), m.HighRatio());
  std::printf("   (reading the two .cso files %10.0f ns, this program's own read)\n\n", read * 1e9);
  return failures == 0;
}

}  // namespace vistrel_bench
