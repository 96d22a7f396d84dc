// The source image and render targets a host gives the plug-in, and reading
// a target's pixels back. Failures throw std::runtime_error naming the call and
// its HRESULT: a test reports it as its failure, the self-test as its check's.
#pragma once

#include "Frame.h"
#include "HardwareDevice.h"
#include "Size.h"

namespace vistrel_test {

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
