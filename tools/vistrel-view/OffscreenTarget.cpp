/*
 * Makes a texture the GPU can draw into and brings a drawn texture's pixels back to the CPU. A
 * default-usage texture cannot be mapped, so the read goes through a staging copy, whose rows are
 * then packed tightly into an Image. Failed device calls throw, and the ComPtrs release whatever
 * was made before that.
 */
#include "OffscreenTarget.h"

#include <cstring>

#include "Failure.h"

using Microsoft::WRL::ComPtr;

namespace vistrel_view {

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

Image ReadBack(ID3D10Device* device, ID3D10Texture2D* texture) {
  D3D10_TEXTURE2D_DESC desc = {};
  texture->GetDesc(&desc);
  // Size, format, mip and sample counts stay those of the source, as CopyResource requires; a
  // staging texture may have no bind flags.
  desc.Usage = D3D10_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  ComPtr<ID3D10Texture2D> staging;
  ThrowIfFailed(device->CreateTexture2D(&desc, nullptr, &staging), kExitNoDevice,
                L"cannot create the staging texture");
  device->CopyResource(staging.Get(), texture);

  Image image;
  image.width = desc.Width;
  image.height = desc.Height;
  const size_t rowBytes = size_t{desc.Width} * 4;
  image.rgba.resize(rowBytes * desc.Height);
  D3D10_MAPPED_TEXTURE2D mapped = {};
  // Without the do-not-wait flag, Map blocks until the GPU has finished the copy, so the bytes are
  // those of the complete frame.
  ThrowIfFailed(staging->Map(0, D3D10_MAP_READ, 0, &mapped), kExitNoDevice, L"cannot read the frame back");
  // Rows of the mapped texture may be padded beyond width * 4 bytes.
  const auto* source = static_cast<const uint8_t*>(mapped.pData);
  for (uint32_t row = 0; row < desc.Height; ++row) {
    std::memcpy(&image.rgba[row * rowBytes], source + size_t{row} * mapped.RowPitch, rowBytes);
  }
  staging->Unmap(0);
  return image;
}

}  // namespace vistrel_view
