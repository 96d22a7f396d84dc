#include "Targets.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "ImageWriting.h"
#include "Plugin.h"
#include "Reporting.h"

using Microsoft::WRL::ComPtr;

namespace vistrel_view {

RenderTarget ViewAsRenderTarget(ID3D10Device* device, Microsoft::WRL::ComPtr<ID3D10Texture2D> texture) {
  RenderTarget target;
  ThrowIfFailed(device->CreateRenderTargetView(texture.Get(), nullptr, &target.view), kExitNoDevice,
                L"cannot create a render target view");
  target.texture = std::move(texture);
  return target;
}

RenderTarget CreateOffscreenTarget(ID3D10Device* device, uint32_t width, uint32_t height, DXGI_FORMAT format) {
  D3D10_TEXTURE2D_DESC desc = {};
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D10_USAGE_DEFAULT;
  desc.BindFlags = D3D10_BIND_RENDER_TARGET;
  ComPtr<ID3D10Texture2D> texture;
  ThrowIfFailed(device->CreateTexture2D(&desc, nullptr, &texture), kExitNoDevice,
                L"cannot create the offscreen render target");
  return ViewAsRenderTarget(device, texture);
}

FrameReadBack::FrameReadBack(ID3D10Device* device, ID3D10Texture2D* texture) : device_(device), texture_(texture) {
  D3D10_TEXTURE2D_DESC desc = {};
  texture->GetDesc(&desc);
  width_ = desc.Width;
  height_ = desc.Height;
  bandRows_ = BandRows(width_, height_);
  desc.Height = bandRows_;
  desc.Usage = D3D10_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  ThrowIfFailed(device->CreateTexture2D(&desc, nullptr, &staging_), kExitNoDevice,
                L"cannot create the staging texture");
}

void FrameReadBack::Read(uint32_t first, uint32_t count, uint8_t* rgba) const {
  const D3D10_BOX band = {0, first, 0, width_, first + count, 1};
  device_->CopySubresourceRegion(staging_.Get(), 0, 0, 0, 0, texture_.Get(), 0, &band);
  D3D10_MAPPED_TEXTURE2D mapped = {};
  ThrowIfFailed(staging_->Map(0, D3D10_MAP_READ, 0, &mapped), kExitNoDevice, L"cannot read the frame back");
  // Rows of the mapped texture may be padded beyond width * 4 bytes.
  const size_t rowBytes = size_t{width_} * 4;
  const auto* source = static_cast<const uint8_t*>(mapped.pData);
  for (uint32_t row = 0; row < count; ++row) {
    std::memcpy(rgba + row * rowBytes, source + size_t{row} * mapped.RowPitch, rowBytes);
  }
  staging_->Unmap(0);
}

FrameRows FrameReadBack::Rows() const {
  return {width_, height_, bandRows_, [this](uint32_t first, uint32_t count, uint8_t* rgba) {
            Read(first, count, rgba);
          }};
}

Image ReadBack(ID3D10Device* device, ID3D10Texture2D* texture) {
  const FrameReadBack frame(device, texture);
  Image image;
  image.width = frame.width();
  image.height = frame.height();
  const size_t rowBytes = size_t{image.width} * 4;
  image.rgba.resize(rowBytes * image.height);
  for (uint32_t first = 0; first < image.height; first += frame.bandRows()) {
    frame.Read(first, std::min(frame.bandRows(), image.height - first), &image.rgba[first * rowBytes]);
  }
  return image;
}

SwapChainTarget::SwapChainTarget(ID3D10Device* device, HWND window, DXGI_FORMAT format) : device_(device) {
  ComPtr<IDXGIDevice> dxgiDevice;
  ComPtr<IDXGIAdapter> adapter;
  ComPtr<IDXGIFactory> factory;
  const std::wstring what = L"cannot create the window's swap chain";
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
  ThrowIfFailed(swapChain_->ResizeBuffers(1, width, height, DXGI_FORMAT_UNKNOWN, 0), kExitNoDevice,
                L"cannot resize the swap chain");
  ViewBackBuffer();
}

void SwapChainTarget::Present() {
  ThrowIfFailed(swapChain_->Present(0, 0), kExitRenderFailed, L"presenting the frame failed");
}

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
  scene.device->OMSetBlendState(scene.blend.Get(), unusedFactor, 0xFFFFFFFF);
  ID3D10SamplerState* sampler = pixelView ? scene.pixelSampler.Get() : scene.smoothSampler.Get();
  const HRESULT hr = plugin.Render(scene.device.Get(), target.texture.Get(), scene.sourceView.Get(), sampler,
                                   target.view.Get(), 0, 0, 0, 0);
  ThrowIfFailed(hr, kExitRenderFailed, L"the plug-in's Render failed");
}

void RenderToFile(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options) {
  const RenderTarget target =
      CreateOffscreenTarget(scene.device.Get(), options.width, options.height, scene.targetFormat);
  // The plug-in pans by target pixels, so it must have seen the target once
  // before a drag means anything.
  RenderFrame(plugin, scene, target, options.pixelView);
  if (options.hasDrag) {
    const CursorDrag& drag = options.drag;
    plugin.SetViewParams(options.zoom, 0, drag.fromX, drag.fromY, 0, 0.0f);
    plugin.SetViewParams(options.zoom, 0, drag.toX, drag.toY, 1, 0.0f);
    plugin.SetViewParams(options.zoom, 0, drag.toX, drag.toY, 0, 0.0f);
    RenderFrame(plugin, scene, target, options.pixelView);
  }
  SetLineOnceWritten(L"wrote " + options.outputPath + L" (" + std::to_wstring(options.width) + L"x" +
                    std::to_wstring(options.height) + L")\n");
  const FrameReadBack frame(scene.device.Get(), target.texture.Get());
  SaveImageFile(options.outputPath, options.outputFormat, frame.Rows());
  PrintLineOnceWritten();
}

}  // namespace vistrel_view
