/*
 * Counts the heap allocations and frees that the plug-in DLL makes while it creates an object,
 * initializes it, draws and takes view changes. One counter, set on the DLL's module, is reset
 * before each phase and read right after it. Creation and Initialize run first, on a recording
 * device, then the many calls on a null device, and last a second object on the hardware device if
 * there is a scene. The figures are only printed; the result turns false when the counting cannot
 * work or a frame was not drawn.
 */
#include <cstdio>

#include "AllocationCounter.h"
#include "FakeObjects.h"
#include "NullDevice.h"
#include "RecordingDevice.h"
#include "Scenario.h"
#include "Sections.h"

namespace vistrel_bench {
namespace {

// The totals stand beside the mean because it rounds: one allocation in 10000 calls prints as
// 0.000.
void PrintPerCall(const char* what, long allocations, long frees, int calls) {
  std::printf("   %-34s %8.3f allocations per call (%ld allocations, %ld frees in %d calls)\n", what,
              static_cast<double>(allocations) / calls, allocations, frees, calls);
}

}  // namespace

bool RunAllocationSection(const BenchContext& context) {
  using namespace vistrel_test;
  constexpr int kCalls = 10000;
  constexpr int kDeviceFrames = 200;
  std::printf("e. Heap allocations by Vistrel.dll itself\n");
  AllocationCounter counter(GetModuleHandleW(L"Vistrel.dll"));
  std::printf("   counted through its imports of:");
  for (const std::string& entry : counter.Hooked()) std::printf(" %s", entry.c_str());
  std::printf("\n");
  if (!counter.Hooks("malloc")) {
    std::printf("   Vistrel.dll imports no malloc: its allocations would go unseen\n\n");
    return false;
  }

  RecordingDevice recording;
  NullDevice null;
  FakeTexture2D target("target", kTargetWidth, kTargetHeight);
  FakeShaderResourceView source("source");
  FakeSamplerState sampler("sampler");
  FakeRenderTargetView targetView("targetView");

  counter.Reset();
  PluginPtr plugin = context.library.Create();
  PrintPerCall("CreateConverterObject", counter.Allocations(), counter.Frees(), 1);
  counter.Reset();
  const bool initialized = plugin->Initialize(&recording) == S_OK;
  const long initializeAllocations = counter.Allocations();
  PrintPerCall("Initialize (recording device)", initializeAllocations, counter.Frees(), 1);
  // A zero for Render means something only once the counter has been seen to count, so Initialize
  // has to show at least one allocation.
  if (!initialized || initializeAllocations == 0) {
    std::printf("   Initialize %s and showed no allocation: the counting sees nothing\n\n",
                initialized ? "succeeded" : "failed");
    return false;
  }

  SetSourceSize(*plugin);
  counter.Reset();
  int drawn = 0;
  // Each S_OK adds one to `drawn`, which the end of the section compares with the number of calls.
  for (int i = 0; i < kCalls; ++i) drawn += plugin->Render(&null, &target, &source, &sampler, &targetView, 0, 0, 0, 0) == S_OK;
  PrintPerCall("Render (null device)", counter.Allocations(), counter.Frees(), kCalls);
  counter.Reset();
  // The cursor runs over x 900 to 949 and y 500 down to 481. One call in a hundred passes drag
  // state 0, the others 1.
  for (int i = 0; i < kCalls; ++i) plugin->SetViewParams(3.0f, 0, 900 + i % 50, 500 - i % 20, i % 100 != 0, 0.5f);
  PrintPerCall("SetViewParams (drag)", counter.Allocations(), counter.Frees(), kCalls);

  if (context.scene) {
    RealScene& s = *context.scene;
    PluginPtr onDevice = context.library.Create();
    counter.Reset();
    const bool ok = onDevice->Initialize(s.device.Get()) == S_OK;
    PrintPerCall("Initialize (hardware device)", counter.Allocations(), counter.Frees(), 1);
    onDevice->SetImageSize(kSourceWidth, kSourceHeight);
    counter.Reset();
    for (int i = 0; i < kDeviceFrames; ++i) {
      // If Initialize failed, Render is not called, so these frames are missing from `drawn` and
      // the section returns false.
      drawn += ok && onDevice->Render(s.device.Get(), s.target.Get(), s.source.Get(), s.sampler.Get(),
                                      s.targetView.Get(), 0, 0, 0, 0) == S_OK;
    }
    WaitForFrames(s);
    PrintPerCall("Render (hardware device)", counter.Allocations(), counter.Frees(), kDeviceFrames);
  }
  const int expected = kCalls + (context.scene ? kDeviceFrames : 0);
  std::printf("   frames drawn: %d of %d\n\n", drawn, expected);
  return drawn == expected;
}

}  // namespace vistrel_bench
