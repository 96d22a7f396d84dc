/*
 * Ties a Direct3D 10 device to a window: the constructor builds the swap chain, and ViewBackBuffer
 * wraps buffer 0 in the render target that callers draw into. Resize drops that view, resizes the
 * buffer and views it again, so anything taken from backBuffer() earlier must be fetched anew.
 * Present then shows what was drawn.
 */
#include "SwapChainTarget.h"

#include "Failure.h"

using Microsoft::WRL::ComPtr;

namespace vistrel_view {

SwapChainTarget::SwapChainTarget(ID3D10Device* device, HWND window, DXGI_FORMAT format) : device_(device) {
  ComPtr<IDXGIDevice> dxgiDevice;
  ComPtr<IDXGIAdapter> adapter;
  ComPtr<IDXGIFactory> factory;
  const std::wstring what = L"cannot create the window's swap chain";
  // A swap chain must come from the factory behind the device's own adapter, hence the walk from
  // device to adapter to factory.
  ThrowIfFailed(device_.As(&dxgiDevice), kExitNoDevice, what);
  ThrowIfFailed(dxgiDevice->GetAdapter(&adapter), kExitNoDevice, what);
  ThrowIfFailed(adapter->GetParent(IID_PPV_ARGS(&factory)), kExitNoDevice, what);

  DXGI_SWAP_CHAIN_DESC desc = {};
  desc.BufferDesc.Format = format;  // width and height 0: the client area's
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 1;
  desc.OutputWindow = window;
  desc.Windowed = TRUE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  ThrowIfFailed(factory->CreateSwapChain(device_.Get(), &desc, &swapChain_), kExitNoDevice, what);
  factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
  ViewBackBuffer();
}

void SwapChainTarget::ViewBackBuffer() {
  ComPtr<ID3D10Texture2D> texture;
  ThrowIfFailed(swapChain_->GetBuffer(0, IID_PPV_ARGS(&texture)), kExitNoDevice, L"cannot get the back buffer");
  backBuffer_ = ViewAsRenderTarget(device_.Get(), texture);
}

void SwapChainTarget::Resize(uint32_t width, uint32_t height) {
  // ResizeBuffers fails while anything, the device's bindings included, still
  // refers to the old buffer; the plug-in leaves its target bound.
  device_->OMSetRenderTargets(0, nullptr, nullptr);
  backBuffer_ = RenderTarget();
  // DXGI_FORMAT_UNKNOWN keeps the format chosen in the constructor.
  ThrowIfFailed(swapChain_->ResizeBuffers(1, width, height, DXGI_FORMAT_UNKNOWN, 0), kExitNoDevice,
                L"cannot resize the swap chain");
  ViewBackBuffer();
}

void SwapChainTarget::Present() {
  // Sync interval 0 presents at once, without waiting for the vertical blank.
  ThrowIfFailed(swapChain_->Present(0, 0), kExitRenderFailed, L"presenting the frame failed");
}

}  // namespace vistrel_view
