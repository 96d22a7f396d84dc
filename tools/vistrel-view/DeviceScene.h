// The Direct3D 10 objects a host hands to the plug-in: the device, the source
// image as a texture with its shader resource view, and a sampler.
#pragma once

#include <d3d10.h>
#include <wrl/client.h>

#include "WicImage.h"

namespace vistrel_view {

struct Scene {
  Microsoft::WRL::ComPtr<ID3D10Device> device;
  Microsoft::WRL::ComPtr<ID3D10Texture2D> sourceTexture;
  Microsoft::WRL::ComPtr<ID3D10ShaderResourceView> sourceView;
  Microsoft::WRL::ComPtr<ID3D10SamplerState> sampler;  // linear, clamped
};

// A hardware device (under Wine: wined3d on OpenGL) holding `image`.
// Throws Failure: kExitNoDevice, or kExitBadImage for an image too large for
// a texture.
Scene CreateScene(const Image& image);

}  // namespace vistrel_view
