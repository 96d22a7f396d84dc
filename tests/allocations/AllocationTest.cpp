// Frames and drags allocate nothing in the DLL; only Initialize does. Every
// object here is destroyed with its freed memory filled, as under a
// debugging heap (AllocationCounter.h).
#include <gtest/gtest.h>

#include <cstring>

#include "AllocationCounter.h"
#include "FakeObjects.h"
#include "PluginLibrary.h"
#include "RecordingDevice.h"

namespace vistrel_test {
namespace {

constexpr int kCalls = 1000;

class DllAllocations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(counter_.Hooks("malloc")) << "Vistrel.dll imports no malloc: its allocations would go unseen";
    counter_.Reset();
    ASSERT_EQ(plugin_->Initialize(&device_), S_OK);
    // Initialize reads files into vectors and builds paths: without a count
    // here the hooks see nothing, and the zeros below would prove nothing.
    ASSERT_GT(counter_.Allocations(), 0);
    counter_.Reset();
  }

  // Declared first so that it outlives the fakes and the plug-in's references.
  RecordingDevice device_;
  FakeTexture2D wideTarget_{"wideTarget", 1920, 1080};
  FakeTexture2D tallTarget_{"tallTarget", 600, 1000};
  FakeShaderResourceView source_{"source"};
  FakeSamplerState sampler_{"sampler"};
  FakeRenderTargetView targetView_{"targetView"};
  PluginLibrary library_;
  AllocationCounter counter_{GetModuleHandleW(L"Vistrel.dll")};
  PluginPtr plugin_ = library_.Create();
};

TEST_F(DllAllocations, CreatingAndDestroyingAnObjectIsCounted) {
  PluginPtr plugin = library_.Create();
  EXPECT_GT(counter_.Allocations(), 0);
  plugin.reset();
  EXPECT_GT(counter_.Frees(), 0);
  EXPECT_GT(counter_.FilledBytes(), 0) << "the object's memory was not filled when freed";
}

TEST_F(DllAllocations, RenderAllocatesNothing) {
  for (int i = 0; i < kCalls; ++i) {
    // Both fit branches: a source wider and one taller than the target.
    plugin_->SetImageSize(i % 2 ? 4000 : 300, 1000);
    FakeTexture2D& target = i % 3 ? wideTarget_ : tallTarget_;
    ASSERT_EQ(plugin_->Render(&device_, &target, &source_, &sampler_, &targetView_, 0, 0, 0, 0), S_OK);
  }
  EXPECT_EQ(counter_.Allocations(), 0);
  EXPECT_EQ(counter_.Frees(), 0);
  EXPECT_EQ(device_.CallCount("DrawIndexed"), static_cast<unsigned>(kCalls)) << "every frame was drawn";
}

TEST_F(DllAllocations, SetViewParamsAllocatesNothing) {
  plugin_->SetImageSize(800, 600);
  ASSERT_EQ(plugin_->Render(&device_, &wideTarget_, &source_, &sampler_, &targetView_, 0, 0, 0, 0), S_OK);
  counter_.Reset();
  plugin_->SetViewParams(4.0f, 0, 500, 500, 0, 0.25f);
  for (int i = 0; i < kCalls; ++i) {
    const float zoom = i % 50 == 25 ? 0.5f : 4.0f;  // now and then below 1, where the pan recentres
    plugin_->SetViewParams(zoom, 1, 500 + i % 40, 500 - i % 30, 1, 0.25f);
  }
  EXPECT_EQ(counter_.Allocations(), 0);
  EXPECT_EQ(counter_.Frees(), 0);

  // The drag took effect: the world block's x offset (word 3) left 0.
  ASSERT_EQ(plugin_->Render(&device_, &wideTarget_, &source_, &sampler_, &targetView_, 0, 0, 0, 0), S_OK);
  float panX = 0.0f;
  std::memcpy(&panX, device_.Uploads().back().bytes.data() + 3 * sizeof(float), sizeof panX);
  EXPECT_NE(panX, 0.0f);
}

}  // namespace
}  // namespace vistrel_test
