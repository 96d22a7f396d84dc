/*
 * Pairs a texture with a render target view; the null description gives the view the texture's own
 * format and its mip level 0.
 */
#include "RenderTarget.h"

#include <utility>

#include "Failure.h"

namespace vistrel_view {

RenderTarget ViewAsRenderTarget(ID3D10Device* device, Microsoft::WRL::ComPtr<ID3D10Texture2D> texture) {
  RenderTarget target;
  ThrowIfFailed(device->CreateRenderTargetView(texture.Get(), nullptr, &target.view), kExitNoDevice,
                L"cannot create a render target view");
  target.texture = std::move(texture);
  return target;
}

}  // namespace vistrel_view
