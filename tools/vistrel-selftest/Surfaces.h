// Textures of any checked format: a source with its initial data, a render
// target (multisampled or not), and reading a target back. Failures throw
// std::runtime_error naming the call and its HRESULT.
#pragma once

#include <d3d10.h>

#include <string>
#include <vector>

#include "HardwareDevice.h"
#include "TexelFormats.h"

namespace vistrel_selftest {

using vistrel_test::ComPtr;

// Why `device` cannot use `format` for what `needed` asks
// (D3D10_FORMAT_SUPPORT_* flags), or "" when it can.
std::string MissingSupport(ID3D10Device* device, DXGI_FORMAT format, UINT needed, const char* what);

ComPtr<ID3D10ShaderResourceView> CreateSourceView(ID3D10Device* device, DXGI_FORMAT format, uint32_t width,
                                                  uint32_t height, const SourceTexels& texels);

struct Target {
  uint32_t width = 0, height = 0;
  DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
  UINT samples = 1;
  ComPtr<ID3D10Texture2D> texture;
  ComPtr<ID3D10RenderTargetView> view;
};
Target CreateTarget(ID3D10Device* device, DXGI_FORMAT format, uint32_t width, uint32_t height, UINT samples = 1);

// The texture's pixels, decoded; a multisampled one is resolved first.
std::vector<Value> ReadTexture(ID3D10Device* device, ID3D10Texture2D* texture, const TargetFormat& format);

}  // namespace vistrel_selftest
