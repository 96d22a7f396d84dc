// The benchmark's own quad: three buffers, the input layout and the two
// shaders, created in the plug-in's order from shader bytes in memory.
#pragma once

#include <d3d10.h>
#include <wrl/client.h>

#include "ShaderBytes.h"

namespace vistrel_bench {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

struct HandObjects {
  ComPtr<ID3D10Buffer> vertexBuffer;
  ComPtr<ID3D10Buffer> indexBuffer;
  ComPtr<ID3D10Buffer> constantBuffer;
  ComPtr<ID3D10InputLayout> inputLayout;
  ComPtr<ID3D10VertexShader> vertexShader;
  ComPtr<ID3D10PixelShader> pixelShader;
};

constexpr UINT kHandVertexStride = 20;
constexpr UINT kHandIndexCount = 6;

// Replaces what `objects` holds; the first failing call's HRESULT.
HRESULT CreateHandObjects(ID3D10Device* device, const ShaderBytes& shaders, HandObjects& objects);

}  // namespace vistrel_bench
