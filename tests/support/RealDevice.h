// The Direct3D 10 objects a host lends the plug-in on a real hardware device
// (under Wine: wined3d on Mesa), for tests that run it for long.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "HardwareDevice.h"
#include "RenderingPipelinePlugin.h"

namespace vistrel_test {

// A device, a grey source image, a sampler and a small render target.
struct RealDevice {
  static constexpr UINT kSourceSize = 16;
  static constexpr UINT kTargetSize = 32;

  RealDevice() {
    device = CreateHardwareDevice();
    const std::vector<uint32_t> texels(kSourceSize * kSourceSize, 0xFF808080u);
    D3D10_SUBRESOURCE_DATA data = {texels.data(), kSourceSize * 4, 0};
    const D3D10_TEXTURE2D_DESC sourceDesc =
        TextureDesc(kSourceSize, kSourceSize, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0);
    ThrowIfFailed(device->CreateTexture2D(&sourceDesc, &data, &source), "CreateTexture2D (source)");
    ThrowIfFailed(device->CreateShaderResourceView(source.Get(), nullptr, &sourceView), "CreateShaderResourceView");
    const D3D10_TEXTURE2D_DESC targetDesc =
        TextureDesc(kTargetSize, kTargetSize, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0);
    ThrowIfFailed(device->CreateTexture2D(&targetDesc, nullptr, &target), "CreateTexture2D (target)");
    ThrowIfFailed(device->CreateRenderTargetView(target.Get(), nullptr, &targetView), "CreateRenderTargetView");
    const D3D10_TEXTURE2D_DESC stagingDesc =
        TextureDesc(kTargetSize, kTargetSize, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ);
    ThrowIfFailed(device->CreateTexture2D(&stagingDesc, nullptr, &staging), "CreateTexture2D (staging)");
    sampler = CreatePointSampler(device.Get());
  }

  HRESULT Render(IRenderingPipelinePlugin& plugin) {
    return plugin.Render(device.Get(), target.Get(), sourceView.Get(), sampler.Get(), targetView.Get(), 0, 0, 0, 0);
  }

  // The target's centre pixel; reading it back waits for the device to
  // finish the frames before it.
  uint32_t CentrePixel() {
    device->CopyResource(staging.Get(), target.Get());
    D3D10_MAPPED_TEXTURE2D mapped = {};
    ThrowIfFailed(staging->Map(0, D3D10_MAP_READ, 0, &mapped), "Map (staging)");
    const auto* row = static_cast<const uint8_t*>(mapped.pData) + mapped.RowPitch * (kTargetSize / 2);
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * (kTargetSize / 2), sizeof pixel);
    staging->Unmap(0);
    return pixel;
  }

  ComPtr<ID3D10Device> device;
  ComPtr<ID3D10Texture2D> source, target, staging;
  ComPtr<ID3D10ShaderResourceView> sourceView;
  ComPtr<ID3D10RenderTargetView> targetView;
  ComPtr<ID3D10SamplerState> sampler;
};

}  // namespace vistrel_test
