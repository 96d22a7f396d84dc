// Long runs on a real device. Each Initialize re-creates the object's six
// device objects; a leak of any of them, or of the plug-in's own memory or
// handles along the way, shows in the process's figures and in the device's
// reference count.
//
// The device's own cost is kept out of the memory figures: wined3d's command
// stream thread grows the process with every command it queues (ctest runs
// these tests with WINE_D3D_CONFIG=csmt=0), every draw with newly created
// shaders compiles them for good (llvmpipe keeps what it compiled), and
// wined3d's Vulkan renderer keeps some hundred bytes of every frame. So memory
// is held flat over Initialize cycles, and over Render cycles within what the
// same frames drawn without the plug-in grow by; the cycles of both only
// report it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "BoundFrame.h"
#include "PluginLibrary.h"
#include "ProcessUsageCheck.h"
#include "RealDevice.h"

namespace vistrel_test {
namespace {

// The device's own figures settle within the first thousand frames.
constexpr unsigned kWarmUpCycles = 2000;
constexpr unsigned kCycles = 10000;
// A leaked device object costs the device a kilobyte or more, a leaked
// allocation of the plug-in's 300 bytes or more: 3 MB and up over kCycles.
constexpr int64_t kMemoryTolerance = 1 << 20;
// The same creation calls made without the plug-in grow the process by about
// 110 bytes a cycle (wined3d and Mesa), which Initialize cycles are allowed.
constexpr int64_t kDeviceGrowthPerInitialize = 128;
constexpr int64_t kHandleTolerance = 4;
// Render cycles wait for the device every few frames, as a host's Present
// does: unbounded frames in flight would grow the device's queue and its
// pools without end (Wine's Vulkan renderer keeps them at their high-water
// mark), which is the device's figure, not the plug-in's.
constexpr unsigned kFramesInFlight = 3;
constexpr uint32_t kGrey = 0xFF808080u;

std::string Hex(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

::testing::AssertionResult Succeeded(HRESULT hr, const char* call) {
  if (hr == S_OK) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << call << " returned " << Hex(hr);
}

class DeviceEndurance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProcessUsageIsMeasurable());
    real_.device->ClearState();
    startCount_ = ReferenceCount(real_.device.Get());
    plugin_ = library_.Create();
    plugin_->SetImageSize(RealDevice::kSourceSize, RealDevice::kSourceSize);
    plugin_->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);
  }

  // Runs `cycle` `warmUpCycles` times, then kCycles times between the two
  // measurements, and checks that the last frame still shows the source.
  template <class Cycle>
  void Run(const char* what, unsigned warmUpCycles, Cycle cycle) {
    for (unsigned i = 0; i < warmUpCycles; ++i) ASSERT_TRUE(cycle()) << "warm-up cycle " << i;
    ASSERT_TRUE(Succeeded(real_.Render(*plugin_), "Render"));
    ASSERT_EQ(real_.CentrePixel(), kGrey) << "the frame shows the source";
    before_ = MeasureProcessUsage();
    for (unsigned i = 0; i < kCycles; ++i) ASSERT_TRUE(cycle()) << "cycle " << i;
    real_.CentrePixel();  // waits for the device
    after_ = MeasureProcessUsage();
    ASSERT_TRUE(Succeeded(real_.Render(*plugin_), "Render"));
    ASSERT_EQ(real_.CentrePixel(), kGrey) << "the last frame shows the source";

    plugin_.reset();
    real_.device->ClearState();
    const ULONG endCount = ReferenceCount(real_.device.Get());
    std::cout << kCycles << " " << what << " cycles after " << warmUpCycles << " warm-up cycles\n"
              << "  before: " << before_ << "\n  after:  " << after_
              << "\n  growth: " << after_.privateBytes - before_.privateBytes << " bytes, "
              << after_.handles - before_.handles << " handles\n  device reference count " << startCount_
              << " before the object, " << endCount << " after it\n";
    RecordProperty("private_bytes_growth", static_cast<int>(after_.privateBytes - before_.privateBytes));
    RecordProperty("handle_growth", static_cast<int>(after_.handles - before_.handles));
    EXPECT_LE(after_.handles - before_.handles, kHandleTolerance);
    EXPECT_EQ(endCount, startCount_) << "the device's reference count is back where it started";
  }

  void ExpectMemoryFlat(int64_t tolerance) const {
    EXPECT_LE(after_.privateBytes - before_.privateBytes, tolerance)
        << "under Wine, is WINE_D3D_CONFIG=csmt=0 set, as ctest sets it?";
  }

  RealDevice real_;  // outlives the object
  PluginLibrary library_;
  PluginPtr plugin_;
  ULONG startCount_ = 0;
  ProcessUsage before_{}, after_{};
};

TEST_F(DeviceEndurance, InitializeCyclesLeaveMemoryHandlesAndTheDeviceCountFlat) {
  Run("Initialize", kWarmUpCycles, [&] { return Succeeded(plugin_->Initialize(real_.device.Get()), "Initialize"); });
  ExpectMemoryFlat(kMemoryTolerance + kDeviceGrowthPerInitialize * kCycles);
}

TEST_F(DeviceEndurance, RenderCyclesLeaveMemoryHandlesAndTheDeviceCountFlat) {
  ASSERT_TRUE(Succeeded(plugin_->Initialize(real_.device.Get()), "Initialize"));
  ASSERT_TRUE(Succeeded(real_.Render(*plugin_), "Render"));
  unsigned frame = 0;
  // Flushes as a host's Present would, and waits every few frames as its
  // Present does when frames queue up.
  auto present = [&] {
    real_.device->Flush();
    if (++frame % kFramesInFlight == 0) real_.CentrePixel();
  };

  int64_t deviceGrowth = 0;
  {
    BoundFrame bound(real_.device.Get());
    for (unsigned i = 0; i < kWarmUpCycles; ++i) bound.Draw(), present();
    real_.CentrePixel();
    const ProcessUsage before = MeasureProcessUsage();
    for (unsigned i = 0; i < kCycles; ++i) bound.Draw(), present();
    real_.CentrePixel();
    deviceGrowth = std::max<int64_t>(0, MeasureProcessUsage().privateBytes - before.privateBytes);
    std::cout << kCycles << " frames without the plug-in grow the process by " << deviceGrowth << " bytes\n";
  }

  Run("Render", kWarmUpCycles, [&] {
    const HRESULT hr = real_.Render(*plugin_);
    present();
    return Succeeded(hr, "Render");
  });
  ExpectMemoryFlat(kMemoryTolerance + deviceGrowth);
}

TEST_F(DeviceEndurance, InitializeRenderCyclesLeaveHandlesAndTheDeviceCountFlat) {
  Run("Initialize/Render", 200, [&] {
    ::testing::AssertionResult result = Succeeded(plugin_->Initialize(real_.device.Get()), "Initialize");
    return result ? Succeeded(real_.Render(*plugin_), "Render") : result;
  });
}

}  // namespace
}  // namespace vistrel_test
