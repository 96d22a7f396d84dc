/*
 * Hands image size, view parameters and frames to the plug-in while updating the view model with
 * the same numbers, so that placement() can be compared with what was drawn.
 */
#include "ModelledView.h"

#include "PixelModel.h"

namespace vistrel_selftest {

void ModelledView::SetImageSize(uint32_t width, uint32_t height) {
  plugin_.SetImageSize(width, height);
  model_.sourceWidth = width;
  model_.sourceHeight = height;
}

void ModelledView::SetViewParams(float zoom, int32_t x, int32_t y, int32_t dragState) {
  plugin_.SetViewParams(zoom, 0, x, y, dragState, 0.0f);
  vistrel_test::reference::SetViewParams(model_, zoom, x, y, dragState, 0.0f);
}

HRESULT ModelledView::Render(ID3D10Device* device, ID3D10Texture2D* target, ID3D10ShaderResourceView* source,
                             ID3D10SamplerState* sampler, ID3D10RenderTargetView* targetView) {
  D3D10_TEXTURE2D_DESC desc;
  // The target's size reaches the model only here, read from the texture itself, so placement()
  // describes a frame only once Render has been called.
  target->GetDesc(&desc);
  model_.targetWidth = desc.Width;
  model_.targetHeight = desc.Height;
  return plugin_.Render(device, target, source, sampler, targetView, 0, 0, 0, 0);
}

vistrel_test::Placement ModelledView::placement() const { return vistrel_test::PlacementOf(model_); }

}  // namespace vistrel_selftest
