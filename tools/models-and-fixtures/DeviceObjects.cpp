#include "DeviceObjects.h"

#include <cstring>

namespace vistrel_test {
namespace {

D3D10_TEXTURE2D_DESC TextureDesc(Size size, D3D10_USAGE usage, UINT bindFlags, UINT cpuAccess) {
  return vistrel_test::TextureDesc(size.width, size.height, usage, bindFlags, cpuAccess);
}

}  // namespace

SourceImage CreateSourceImage(ID3D10Device* device, Size size) {
  const std::vector<Rgba> texels = CellPatternTexels(size);
  const D3D10_TEXTURE2D_DESC desc = TextureDesc(size, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0);
  D3D10_SUBRESOURCE_DATA data = {};
  data.pSysMem = texels.data();
  data.SysMemPitch = size.width * sizeof(Rgba);
  SourceImage image{size, nullptr, nullptr};
  ThrowIfFailed(device->CreateTexture2D(&desc, &data, &image.texture), "CreateTexture2D (source)");
  ThrowIfFailed(device->CreateShaderResourceView(image.texture.Get(), nullptr, &image.view),
                "CreateShaderResourceView");
  return image;
}

RenderTarget CreateRenderTarget(ID3D10Device* device, Size size) {
  const D3D10_TEXTURE2D_DESC desc = TextureDesc(size, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0);
  RenderTarget target{size, nullptr, nullptr};
  ThrowIfFailed(device->CreateTexture2D(&desc, nullptr, &target.texture), "CreateTexture2D (target)");
  ThrowIfFailed(device->CreateRenderTargetView(target.texture.Get(), nullptr, &target.view),
                "CreateRenderTargetView");
  return target;
}

Frame ReadBack(ID3D10Device* device, const RenderTarget& target) {
  const D3D10_TEXTURE2D_DESC desc = TextureDesc(target.size, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ);
  ComPtr<ID3D10Texture2D> staging;
  ThrowIfFailed(device->CreateTexture2D(&desc, nullptr, &staging), "CreateTexture2D (staging)");
  device->CopyResource(staging.Get(), target.texture.Get());

  D3D10_MAPPED_TEXTURE2D mapped = {};
  ThrowIfFailed(staging->Map(0, D3D10_MAP_READ, 0, &mapped), "Map (staging)");
  Frame frame;
  frame.size = target.size;
  frame.pixels.resize(static_cast<size_t>(target.size.width) * target.size.height);
  const size_t rowBytes = target.size.width * sizeof(Rgba);
  for (uint32_t y = 0; y < target.size.height; ++y) {
    std::memcpy(&frame.pixels[static_cast<size_t>(y) * target.size.width],
                static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch, rowBytes);
  }
  staging->Unmap(0);
  return frame;
}

}  // namespace vistrel_test
