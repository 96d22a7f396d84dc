// A texture the plug-in draws into, with its render target view.
#pragma once

#include <d3d10.h>
#include <wrl/client.h>

namespace vistrel_view {

struct RenderTarget {
  Microsoft::WRL::ComPtr<ID3D10Texture2D> texture;
  Microsoft::WRL::ComPtr<ID3D10RenderTargetView> view;
};

// Adds a view of the whole `texture`. Throws Failure(kExitNoDevice).
RenderTarget ViewAsRenderTarget(ID3D10Device* device, Microsoft::WRL::ComPtr<ID3D10Texture2D> texture);

}  // namespace vistrel_view
