// A plug-in object driven beside the view model (ReferenceViewMath.h): every
// call goes to both, so that after a Render the model says where the image
// must be in the frame.
#pragma once

#include <d3d10.h>

#include "Placement.h"
#include "ReferenceViewMath.h"
#include "RenderingPipelinePlugin.h"

namespace vistrel_selftest {

class ModelledView {
 public:
  explicit ModelledView(IRenderingPipelinePlugin& plugin) : plugin_(plugin) {}

  void SetImageSize(uint32_t width, uint32_t height);
  void SetViewParams(float zoom, int32_t x, int32_t y, int32_t dragState);
  HRESULT Render(ID3D10Device* device, ID3D10Texture2D* target, ID3D10ShaderResourceView* source,
                 ID3D10SamplerState* sampler, ID3D10RenderTargetView* targetView);

  // Where the image belongs in the last frame.
  vistrel_test::Placement placement() const;

 private:
  IRenderingPipelinePlugin& plugin_;
  vistrel_test::reference::View model_;
};

}  // namespace vistrel_selftest
