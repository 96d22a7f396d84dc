// The Direct3D 10 objects a host makes for the plug-in: the device, the
// source image with its view, the sampler and render targets, and reading a
// target's pixels back. Failures throw std::runtime_error naming the call and
// its HRESULT, which GoogleTest reports as the test's failure.
#pragma once

#include <d3d10.h>
#include <wrl/client.h>

#include "Frame.h"
#include "Size.h"

namespace vistrel_test {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

void ThrowIfFailed(HRESULT hr, const char* call);

// A hardware device: under Wine, Mesa's renderer behind wined3d.
ComPtr<ID3D10Device> CreateHardwareDevice();

// Point sampling and clamped addressing, so each pixel is exactly one texel.
ComPtr<ID3D10SamplerState> CreatePointSampler(ID3D10Device* device);

// The device's reference count, read as AddRef and Release report it.
ULONG ReferenceCount(ID3D10Device* device);

// An immutable R8G8B8A8_UNORM texture holding the cell pattern.
struct SourceImage {
  Size size;
  ComPtr<ID3D10Texture2D> texture;
  ComPtr<ID3D10ShaderResourceView> view;
};
SourceImage CreateSourceImage(ID3D10Device* device, Size size);

// An R8G8B8A8_UNORM texture with a render target view.
struct RenderTarget {
  Size size;
  ComPtr<ID3D10Texture2D> texture;
  ComPtr<ID3D10RenderTargetView> view;
};
RenderTarget CreateRenderTarget(ID3D10Device* device, Size size);

// Copies the target into a staging texture and maps it.
Frame ReadBack(ID3D10Device* device, const RenderTarget& target);

}  // namespace vistrel_test
