// The scene a host hands to the plug-in: the device, the image as a texture
// with its mip chain (MipChain.h), the samplers and the blend state, and the
// sRGB terms the image's values are filtered in.
#pragma once

#include <d3d10.h>
#include <wrl/client.h>

#include <cstdint>

#include "ImageReading.h"

namespace vistrel_view {

// Which values the viewer filters, averages into mip levels and blends.

enum class Filtering {
  // The image's sRGB-encoded values decoded to light first: _SRGB views of
  // the source and the target, mip levels averaged in linear light. What a
  // screen shows matches what the eye would average. The default.
  kLinearLight,
  // The stored 8-bit values as they are, as a host without _SRGB views does:
  // right for images whose values are data rather than sRGB colours.
  kStoredValues,
};

// The sRGB transfer function (IEC 61966-2-1) between 8-bit encoded values and
// linear light in [0, 1].

// Exact to float precision, from a table.
float SrgbToLinear(uint8_t encoded);

// The nearest 8-bit encoding of `linear` (clamped to [0, 1]): the value a
// Direct3D _SRGB render target stores for it.
uint8_t LinearToSrgb(float linear);

// The Direct3D 10 objects a host hands to the plug-in: the device, the source
// image as a texture with its shader resource view, the samplers, and the
// blend state the host sets for the plug-in's draw.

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
