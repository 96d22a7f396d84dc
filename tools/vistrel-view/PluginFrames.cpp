/*
 * Drives the plug-in through its interface: InitializePlugin once, then RenderFrame for each
 * frame. Both take the device from the same Scene, and each turns a failed HRESULT into a Failure
 * with an exit code of its own.
 */
#include "PluginFrames.h"

#include "ExecutableFolder.h"
#include "Failure.h"

namespace vistrel_view {

void InitializePlugin(IRenderingPipelinePlugin& plugin, const Scene& scene, float zoom) {
  plugin.SetImageSize(scene.imageWidth, scene.imageHeight);
  plugin.SetViewParams(zoom, 0, 0, 0, 0, 0.0f);
  const HRESULT hr = plugin.Initialize(scene.device.Get());
  if (FAILED(hr)) {
    throw Failure{kExitInitializeFailed,
                  L"the plug-in's Initialize failed with HRESULT " + HresultText(hr) +
                      L": the shader files \"GeneralVertexShader.cso\" and \"GeneralPixelShader.cso\" must lie "
                      L"beside the executable, in " + ExecutableFolder()};
  }
}

void RenderFrame(IRenderingPipelinePlugin& plugin, const Scene& scene, const RenderTarget& target, bool pixelView) {
  // The plug-in leaves the blend state to its host.
  const FLOAT unusedFactor[4] = {};
  // Set again before each Render, so blend state changed between frames does not carry over; the
  // mask 0xFFFFFFFF leaves every sample enabled.
  scene.device->OMSetBlendState(scene.blend.Get(), unusedFactor, 0xFFFFFFFF);
  ID3D10SamplerState* sampler = pixelView ? scene.pixelSampler.Get() : scene.smoothSampler.Get();
  const HRESULT hr = plugin.Render(scene.device.Get(), target.texture.Get(), scene.sourceView.Get(), sampler,
                                   target.view.Get(), 0, 0, 0, 0);
  ThrowIfFailed(hr, kExitRenderFailed, L"the plug-in's Render failed");
}

}  // namespace vistrel_view
