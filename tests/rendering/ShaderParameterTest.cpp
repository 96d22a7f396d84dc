// The shader parameter reaches the shaders but does not change the picture.
#include <limits>

#include "FrameChecks.h"
#include "Placement.h"
#include "RenderingTest.h"

namespace vistrel_test {
namespace {

TEST_F(RenderingTest, ShaderParameterLeavesThePixelsAlone) {
  constexpr Size kSource = {160, 80};
  constexpr Size kTarget = {240, 240};
  const SourceImage source = CreateSourceImage(device_.Get(), kSource);
  const RenderTarget target = CreateRenderTarget(device_.Get(), kTarget);
  plugin_->SetImageSize(kSource.width, kSource.height);
  plugin_->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);
  const Frame reference = Render(*plugin_, source, target);
  ExpectFrame(reference, kSource, Fitted(kSource, kTarget, 1.0));

  for (const float parameter : {1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(::testing::Message() << "shader parameter " << parameter);
    plugin_->SetViewParams(1.0f, 0, 0, 0, 0, parameter);
    EXPECT_EQ(CountDifferences(reference, Render(*plugin_, source, target)), 0u);
  }
}

}  // namespace
}  // namespace vistrel_test
