#include "RenderingTest.h"

namespace vistrel_test {

ComPtr<ID3D10Device> RenderingTest::CreateDevice() {
  static const ComPtr<ID3D10Device> shared = CreateHardwareDevice();
  return shared;
}

void RenderingTest::SetUp() {
  device_ = CreateDevice();
  sampler_ = CreatePointSampler(device_.Get());
  library_ = std::make_unique<PluginLibrary>();
  plugin_ = library_->Create();
  ASSERT_EQ(plugin_->Initialize(device_.Get()), S_OK)
      << "are GeneralVertexShader.cso and GeneralPixelShader.cso beside the test program?";
}

// The plug-in and its library go before the device, whose bindings are then
// cleared: the next test's device holds nothing of this one's.
void RenderingTest::TearDown() {
  plugin_.reset();
  library_.reset();
  sampler_.Reset();
  if (device_) device_->ClearState();
  device_.Reset();
}

Frame RenderingTest::Render(IRenderingPipelinePlugin& plugin, const SourceImage& source, const RenderTarget& target) {
  ThrowIfFailed(plugin.Render(device_.Get(), target.texture.Get(), source.view.Get(), sampler_.Get(),
                              target.view.Get(), 0, 0, 0, 0),
                "Render");
  return ReadBack(device_.Get(), target);
}

}  // namespace vistrel_test
