// The Direct3D 10 objects a host hands to the plug-in: the device, the source
// image as a texture with its shader resource view, the samplers, and the
// blend state the host sets for the plug-in's draw.
#pragma once

#include <d3d10.h>
#include <wrl/client.h>

#include <cstdint>

#include "Filtering.h"
#include "WicImage.h"

namespace vistrel_view {

struct Scene {
  Microsoft::WRL::ComPtr<ID3D10Device> device;
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;
  // The image with its full mip chain, colour premultiplied by alpha; with
  // kLinearLight an _SRGB texture, so the sampler filters light.
  Microsoft::WRL::ComPtr<ID3D10Texture2D> sourceTexture;
  Microsoft::WRL::ComPtr<ID3D10ShaderResourceView> sourceView;  // every level
  // Trilinear, clamped. The pixel view's differs only when magnifying: it
  // takes the nearest texel.
  Microsoft::WRL::ComPtr<ID3D10SamplerState> smoothSampler;
  Microsoft::WRL::ComPtr<ID3D10SamplerState> pixelSampler;
  // Premultiplied "over": a translucent image shows the frame's black through.
  Microsoft::WRL::ComPtr<ID3D10BlendState> blend;
  // The render targets' format: _SRGB with kLinearLight, so blending is of
  // light too and the stored bytes are what a screen shows.
  DXGI_FORMAT targetFormat = DXGI_FORMAT_UNKNOWN;
};

// A hardware device (under Wine: wined3d on OpenGL) holding `image` (straight
// alpha, as decoded), which it takes: its pixels become the texture's top
// level and are freed once uploaded. Throws Failure: kExitNoDevice, or
// kExitBadImage for an image too large for a texture.
Scene CreateScene(Image image, Filtering filtering);

}  // namespace vistrel_view
