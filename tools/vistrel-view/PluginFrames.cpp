#include "PluginFrames.h"

#include "ExecutableFolder.h"
#include "Failure.h"

namespace vistrel_view {

void InitializePlugin(IRenderingPipelinePlugin& plugin, const Scene& scene, const Image& image, float zoom) {
  plugin.SetImageSize(image.width, image.height);
  plugin.SetViewParams(zoom, 0, 0, 0, 0, 0.0f);
  const HRESULT hr = plugin.Initialize(scene.device.Get());
  if (FAILED(hr)) {
    throw Failure{kExitInitializeFailed,
                  L"the plug-in's Initialize failed with HRESULT " + HresultText(hr) +
                      L": the shader files \"GeneralVertexShader.cso\" and \"GeneralPixelShader.cso\" must lie "
                      L"beside the executable, in " + ExecutableFolder()};
  }
}

void RenderFrame(IRenderingPipelinePlugin& plugin, const Scene& scene, const RenderTarget& target) {
  const HRESULT hr = plugin.Render(scene.device.Get(), target.texture.Get(), scene.sourceView.Get(),
                                   scene.sampler.Get(), target.view.Get(), 0, 0, 0, 0);
  ThrowIfFailed(hr, kExitRenderFailed, L"the plug-in's Render failed");
}

}  // namespace vistrel_view
