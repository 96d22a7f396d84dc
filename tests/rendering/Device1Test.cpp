// A host whose device is an ID3D10Device1, made by D3D10CreateDevice1 at
// feature level 10.0 and handed to the plug-in as the ID3D10Device it extends.
#include "FrameChecks.h"
#include "Placement.h"
#include "RenderingTest.h"

namespace vistrel_test {
namespace {

// Runs the shared rendering fixture on a device made as ID3D10Device1, by overriding CreateDevice
// and keeping the derived pointer beside the base one. The test first confirms which device is in
// use, then compares two frames with the computed placements.
class Device1Rendering : public RenderingTest {
 protected:
  ComPtr<ID3D10Device> CreateDevice() override {
    device1_ = CreateHardwareDevice1();
    return device1_;
  }

  ComPtr<ID3D10Device1> device1_;
};

TEST_F(Device1Rendering, DrawsTheImageFittedAndZoomed) {
  ComPtr<ID3D10Device1> queried;
  ASSERT_EQ(device_.As(&queried), S_OK);
  EXPECT_EQ(queried.Get(), device1_.Get()) << "the plug-in's device is the ID3D10Device1";
  EXPECT_EQ(device1_->GetFeatureLevel(), D3D10_FEATURE_LEVEL_10_0);

  const Size sourceSize{160, 80};
  const Size targetSize{240, 240};
  const SourceImage source = CreateSourceImage(device_.Get(), sourceSize);
  const RenderTarget target = CreateRenderTarget(device_.Get(), targetSize);
  plugin_->SetImageSize(sourceSize.width, sourceSize.height);
  plugin_->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);
  const Frame fitted = Render(*plugin_, source, target);
  const Placement placement = Fitted(sourceSize, targetSize, 1.0);
  ExpectFrame(fitted, sourceSize, placement);

  plugin_->SetViewParams(2.0f, 0, 0, 0, 0, 0.0f);
  const Frame zoomed = Render(*plugin_, source, target);
  const Placement zoomedPlacement = Fitted(sourceSize, targetSize, 2.0);
  ExpectFrame(zoomed, sourceSize, zoomedPlacement);
}

}  // namespace
}  // namespace vistrel_test
