// A window's DXGI swap chain and the render target of its back buffer.
#pragma once

#include <d3d10.h>
#include <dxgi.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdint>

#include "RenderTarget.h"

namespace vistrel_view {

class SwapChainTarget {
 public:
  // One back buffer in `format` (R8G8B8A8, _SRGB or not) the size of the
  // window's client area. Throws Failure(kExitNoDevice).
  SwapChainTarget(ID3D10Device* device, HWND window, DXGI_FORMAT format);

  // New buffers of the given size (not zero) and a new view.
  // Throws Failure(kExitNoDevice).
  void Resize(uint32_t width, uint32_t height);

  const RenderTarget& backBuffer() const { return backBuffer_; }

  // Throws Failure(kExitRenderFailed).
  void Present();

 private:
  void ViewBackBuffer();

  Microsoft::WRL::ComPtr<ID3D10Device> device_;
  Microsoft::WRL::ComPtr<IDXGISwapChain> swapChain_;
  RenderTarget backBuffer_;
};

}  // namespace vistrel_view
