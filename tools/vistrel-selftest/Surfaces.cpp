/*
 * Makes the textures a check draws from and into, and reads a drawn one back into memory.
 * MissingSupport returns its reason as text, so that a caller can tell a lacking feature from an
 * error, while the other functions throw when a call fails. Reading back goes through up to two
 * copies: a multisampled texture is resolved first, then a staging texture takes the pixels to
 * where the CPU can map them.
 */
#include "Surfaces.h"

#include "Text.h"

namespace vistrel_selftest {

using vistrel_test::ThrowIfFailed;

std::string MissingSupport(ID3D10Device* device, DXGI_FORMAT format, UINT needed, const char* what) {
  UINT support = 0;
  const HRESULT hr = device->CheckFormatSupport(format, &support);
  if (FAILED(hr))
    return Format("CheckFormatSupport knows no such format here (HRESULT 0x%08lX)", static_cast<unsigned long>(hr));
  // All the bits asked for must be present; having one of two needed flags is not enough.
  if ((support & needed) != needed) return Format("CheckFormatSupport: the device cannot use it as %s", what);
  return "";
}

ComPtr<ID3D10ShaderResourceView> CreateSourceView(ID3D10Device* device, DXGI_FORMAT format, uint32_t width,
                                                  uint32_t height, const SourceTexels& texels) {
  // An immutable texture cannot be written later, so its texels must be handed over at creation.
  D3D10_TEXTURE2D_DESC desc =
      vistrel_test::TextureDesc(width, height, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0);
  desc.Format = format;
  const D3D10_SUBRESOURCE_DATA data = {texels.bytes.data(), texels.rowPitch, 0};
  ComPtr<ID3D10Texture2D> texture;
  ThrowIfFailed(device->CreateTexture2D(&desc, &data, &texture), "CreateTexture2D (source)");
  ComPtr<ID3D10ShaderResourceView> view;
  ThrowIfFailed(device->CreateShaderResourceView(texture.Get(), nullptr, &view), "CreateShaderResourceView");
  // The view keeps its own reference to the texture, which therefore outlives the local pointer.
  return view;
}

Target CreateTarget(ID3D10Device* device, DXGI_FORMAT format, uint32_t width, uint32_t height, UINT samples) {
  D3D10_TEXTURE2D_DESC desc =
      vistrel_test::TextureDesc(width, height, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0);
  desc.Format = format;
  desc.SampleDesc.Count = samples;
  Target target;
  target.width = width;
  target.height = height;
  target.format = format;
  target.samples = samples;
  ThrowIfFailed(device->CreateTexture2D(&desc, nullptr, &target.texture), "CreateTexture2D (target)");
  ThrowIfFailed(device->CreateRenderTargetView(target.texture.Get(), nullptr, &target.view), "CreateRenderTargetView");
  return target;
}

std::vector<Value> ReadTexture(ID3D10Device* device, ID3D10Texture2D* texture, const TargetFormat& format) {
  D3D10_TEXTURE2D_DESC desc;
  texture->GetDesc(&desc);
  ComPtr<ID3D10Texture2D> source = texture;
  // CopyResource needs equal sample counts and a staging texture cannot be multisampled, so the
  // samples are first merged into one per pixel.
  if (desc.SampleDesc.Count > 1) {
    D3D10_TEXTURE2D_DESC resolvedDesc = vistrel_test::TextureDesc(desc.Width, desc.Height, D3D10_USAGE_DEFAULT, 0, 0);
    resolvedDesc.Format = desc.Format;
    ComPtr<ID3D10Texture2D> resolved;
    ThrowIfFailed(device->CreateTexture2D(&resolvedDesc, nullptr, &resolved), "CreateTexture2D (resolved)");
    device->ResolveSubresource(resolved.Get(), 0, texture, 0, desc.Format);
    source = resolved;
  }
  D3D10_TEXTURE2D_DESC stagingDesc =
      vistrel_test::TextureDesc(desc.Width, desc.Height, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ);
  stagingDesc.Format = desc.Format;
  ComPtr<ID3D10Texture2D> staging;
  ThrowIfFailed(device->CreateTexture2D(&stagingDesc, nullptr, &staging), "CreateTexture2D (staging)");
  device->CopyResource(staging.Get(), source.Get());
  D3D10_MAPPED_TEXTURE2D mapped = {};
  // The copy above is only queued; mapping without the do-not-wait flag blocks until it is done.
  ThrowIfFailed(staging->Map(0, D3D10_MAP_READ, 0, &mapped), "Map (staging)");
  std::vector<Value> values;
  values.reserve(static_cast<size_t>(desc.Width) * desc.Height);
  for (uint32_t y = 0; y < desc.Height; ++y) {
    // RowPitch may exceed the bytes of a row's pixels, so each row's start is computed from it.
    // The result has no padding: pixel (x, y) is at y * Width + x.
    DecodeRow(format, static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch, desc.Width,
              values);
  }
  staging->Unmap(0);
  return values;
}

}  // namespace vistrel_selftest
