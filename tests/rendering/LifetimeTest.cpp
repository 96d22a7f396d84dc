// Initialize called again, and the plug-in's hold on the device.
#include "AllocationCounter.h"
#include "FrameChecks.h"
#include "Placement.h"
#include "RenderingTest.h"

namespace vistrel_test {
namespace {

constexpr Size kSource = {160, 80};
constexpr Size kTarget = {240, 240};

TEST_F(RenderingTest, SecondInitializeKeepsTheFrameRight) {
  const SourceImage source = CreateSourceImage(device_.Get(), kSource);
  const RenderTarget target = CreateRenderTarget(device_.Get(), kTarget);
  plugin_->SetImageSize(kSource.width, kSource.height);
  plugin_->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);
  const Frame first = Render(*plugin_, source, target);

  ASSERT_EQ(plugin_->Initialize(device_.Get()), S_OK);
  const Frame second = Render(*plugin_, source, target);
  ExpectFrame(second, kSource, Fitted(kSource, kTarget, 1.0));
  EXPECT_EQ(CountDifferences(first, second), 0u);
}

// Every frame starts from black: what an earlier frame drew where the image
// no longer lies is cleared away.
TEST_F(RenderingTest, EachFrameClearsWhatTheFrameBeforeDrew) {
  const SourceImage source = CreateSourceImage(device_.Get(), kSource);
  const RenderTarget target = CreateRenderTarget(device_.Get(), kTarget);
  plugin_->SetImageSize(kSource.width, kSource.height);
  plugin_->SetViewParams(2.0f, 0, 0, 0, 0, 0.0f);
  const Frame zoomed = Render(*plugin_, source, target);
  const Placement fitted = Fitted(kSource, kTarget, 1.0);
  // At zoom 2 the image fills the whole target, the bars of zoom 1 too.
  const Rgba opaqueBlack = {0, 0, 0, 255};
  ASSERT_NE(zoomed.At(kTarget.width / 2, 0), opaqueBlack);
  ASSERT_NE(zoomed.At(kTarget.width / 2, kTarget.height - 1), opaqueBlack);

  plugin_->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);
  const Frame second = Render(*plugin_, source, target);
  ExpectFrame(second, kSource, fitted);
}

// The object is destroyed with its memory filled once freed, as a debugging
// heap does: a destructor that read its members after freeing them would
// release garbage here.
TEST_F(RenderingTest, DestroyingTheObjectGivesBackEveryDeviceReference) {
  AllocationCounter freedMemoryFilled(GetModuleHandleW(L"Vistrel.dll"));
  const SourceImage source = CreateSourceImage(device_.Get(), kSource);
  const RenderTarget target = CreateRenderTarget(device_.Get(), kTarget);
  // Bound objects are the device's own business; only the plug-in's are counted.
  device_->ClearState();
  const ULONG before = ReferenceCount(device_.Get());

  PluginPtr plugin = library_->Create();
  ASSERT_EQ(plugin->Initialize(device_.Get()), S_OK);
  const ULONG initialized = ReferenceCount(device_.Get());
  ASSERT_GT(initialized, before) << "device objects hold their device, which the counts below rely on";
  plugin->SetImageSize(kSource.width, kSource.height);
  plugin->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);
  Render(*plugin, source, target);

  ASSERT_EQ(plugin->Initialize(device_.Get()), S_OK);
  Render(*plugin, source, target);
  device_->ClearState();
  EXPECT_EQ(ReferenceCount(device_.Get()), initialized) << "objects replaced by the second Initialize are still held";

  plugin.reset();
  EXPECT_EQ(ReferenceCount(device_.Get()), before);
  EXPECT_GT(freedMemoryFilled.FilledBytes(), 0) << "the object's memory was not filled when freed";
}

}  // namespace
}  // namespace vistrel_test
