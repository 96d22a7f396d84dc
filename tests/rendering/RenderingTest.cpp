#include "RenderingTest.h"

namespace vistrel_test {

void RenderingTest::SetUp() {
  device_ = CreateDevice();
  sampler_ = CreatePointSampler(device_.Get());
  library_ = std::make_unique<PluginLibrary>();
  plugin_ = library_->Create();
  ASSERT_EQ(plugin_->Initialize(device_.Get()), S_OK)
      << "are GeneralVertexShader.cso and GeneralPixelShader.cso beside the test program?";
}

Frame RenderingTest::Render(IRenderingPipelinePlugin& plugin, const SourceImage& source, const RenderTarget& target) {
  ThrowIfFailed(plugin.Render(device_.Get(), target.texture.Get(), source.view.Get(), sampler_.Get(),
                              target.view.Get(), 0, 0, 0, 0),
                "Render");
  return ReadBack(device_.Get(), target);
}

}  // namespace vistrel_test
