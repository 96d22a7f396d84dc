// A hardware Direct3D 10 device (under Wine: wined3d on Mesa, which needs an
// X display) with what a host lends the plug-in: a source image with its
// view, a sampler, and a render target with its view.
#pragma once

#include <d3d10.h>

#include <cstdint>
#include <vector>

#include "HandObjects.h"

namespace vistrel_bench {

struct RealScene {
  ComPtr<ID3D10Device> device;
  ComPtr<ID3D10Texture2D> sourceTexture;
  ComPtr<ID3D10ShaderResourceView> source;
  ComPtr<ID3D10SamplerState> sampler;
  ComPtr<ID3D10Texture2D> target;
  ComPtr<ID3D10RenderTargetView> targetView;
  ComPtr<ID3D10Texture2D> onePixel;  // staging, for waiting on the GPU
  ComPtr<ID3D10Texture2D> wholeTarget;  // staging, for comparing frames
  UINT width = 0;
  UINT height = 0;
};

// The first failing call's HRESULT.
HRESULT CreateRealScene(UINT targetWidth, UINT targetHeight, UINT sourceWidth, UINT sourceHeight,
                        RealScene& scene);

// Returns once the GPU has finished every frame drawn so far: reads one
// pixel of the target back.
void WaitForFrames(RealScene& scene);

// The target's pixels, row by row; empty when it cannot be read.
std::vector<uint32_t> ReadTarget(RealScene& scene);

}  // namespace vistrel_bench
