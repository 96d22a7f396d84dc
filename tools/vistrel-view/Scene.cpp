#include "Scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "MipChain.h"
#include "Reporting.h"

namespace vistrel_view {

namespace {

double DecodeExactly(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The encoding is monotonic, so the nearest code of a light value is the
// number of halfway points between codes at or below it. A table over light
// in equal steps gives a start no higher than that, and as its steps are
// finer than the closest halfway points, a step or two finds it.
constexpr int kSteps = 4096;

struct Tables {
  std::array<float, 256> linear;
  std::array<float, 255> halfways;  // halfways[c]: the light between codes c and c + 1
  std::array<uint8_t, kSteps> start;

  Tables() {
    for (int code = 0; code < 256; ++code) linear[code] = static_cast<float>(DecodeExactly(code / 255.0));
    for (int code = 0; code < 255; ++code) halfways[code] = static_cast<float>(DecodeExactly((code + 0.5) / 255.0));
    for (int step = 0; step < kSteps; ++step) {
      // Below the step's lower end, so that rounding of the index never starts too high.
      const float below = (step - 1) / static_cast<float>(kSteps);
      start[step] = static_cast<uint8_t>(std::lower_bound(halfways.begin(), halfways.end(), below) - halfways.begin());
    }
  }
};

const Tables& ConversionTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

float SrgbToLinear(uint8_t encoded) { return ConversionTables().linear[encoded]; }

uint8_t LinearToSrgb(float linear) {
  const Tables& tables = ConversionTables();
  linear = std::clamp(linear, 0.0f, 1.0f);
  const int step = std::min(static_cast<int>(linear * kSteps), kSteps - 1);
  int code = tables.start[step];
  // A value exactly on a halfway point rounds up, as round-half-up of the encoding does.
  while (code < 255 && linear >= tables.halfways[code]) ++code;
  return static_cast<uint8_t>(code);
}

namespace {

// 8-bit RGBA, in the terms that the filtering takes the values in.
DXGI_FORMAT Rgba8Format(Filtering filtering) {
  return filtering == Filtering::kLinearLight ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
}

// Mip levels made on the CPU and passed as initial data: GenerateMips would
// need a render-target texture, and Wine's drifts upwards by about half a
// unit per level.
void CreateSourceTexture(Image& image, Filtering filtering, Scene& scene) {
  CheckImageSize(image.width, image.height);
  // The lower levels average the straight-alpha top before it is premultiplied.
  const MipChain chain = BuildLowerMipLevels(image, filtering);
  PremultiplyAlpha(image, filtering);
  std::vector<D3D10_SUBRESOURCE_DATA> levels;
  levels.push_back({image.rgba.data(), image.width * 4, 0});
  for (const MipChain::Level& level : chain.levels) levels.push_back({&chain.rgba[level.offset], level.width * 4, 0});

  D3D10_TEXTURE2D_DESC desc = {};
  desc.Width = image.width;
  desc.Height = image.height;
  desc.MipLevels = static_cast<UINT>(levels.size());
  desc.ArraySize = 1;
  desc.Format = Rgba8Format(filtering);
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D10_USAGE_IMMUTABLE;
  desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
  ThrowIfFailed(scene.device->CreateTexture2D(&desc, levels.data(), &scene.sourceTexture), kExitNoDevice,
                L"cannot create the source texture");
  ThrowIfFailed(scene.device->CreateShaderResourceView(scene.sourceTexture.Get(), nullptr, &scene.sourceView),
                kExitNoDevice, L"cannot create the source texture's view");
}

// No anisotropic filtering: Mesa's blurs even at zoom 1.
Microsoft::WRL::ComPtr<ID3D10SamplerState> CreateSampler(ID3D10Device* device, D3D10_FILTER filter) {
  D3D10_SAMPLER_DESC desc = {};
  desc.Filter = filter;
  desc.AddressU = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.AddressV = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.MaxAnisotropy = 1;
  desc.ComparisonFunc = D3D10_COMPARISON_NEVER;
  desc.MaxLOD = D3D10_FLOAT32_MAX;
  Microsoft::WRL::ComPtr<ID3D10SamplerState> sampler;
  ThrowIfFailed(device->CreateSamplerState(&desc, &sampler), kExitNoDevice, L"cannot create a sampler");
  return sampler;
}

// Source colour premultiplied, so: result = source + (1 - source alpha) * frame,
// for the alpha too (the frame's stays 1).
void CreateBlendState(Scene& scene) {
  D3D10_BLEND_DESC desc = {};
  desc.BlendEnable[0] = TRUE;
  desc.SrcBlend = D3D10_BLEND_ONE;
  desc.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
  desc.BlendOp = D3D10_BLEND_OP_ADD;
  desc.SrcBlendAlpha = D3D10_BLEND_ONE;
  desc.DestBlendAlpha = D3D10_BLEND_INV_SRC_ALPHA;
  desc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
  desc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
  ThrowIfFailed(scene.device->CreateBlendState(&desc, &scene.blend), kExitNoDevice, L"cannot create the blend state");
}

}  // namespace

Scene CreateScene(Image image, Filtering filtering) {
  Scene scene;
  ThrowIfFailed(D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &scene.device),
                kExitNoDevice, L"no Direct3D 10 hardware device (under Wine it needs an X display)");
  scene.imageWidth = image.width;
  scene.imageHeight = image.height;
  CreateSourceTexture(image, filtering, scene);
  scene.smoothSampler = CreateSampler(scene.device.Get(), D3D10_FILTER_MIN_MAG_MIP_LINEAR);
  // Not MIN_LINEAR_MAG_MIP_POINT: that would change how mip levels are
  // picked when zoomed out too.
  scene.pixelSampler = CreateSampler(scene.device.Get(), D3D10_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR);
  CreateBlendState(scene);
  scene.targetFormat = Rgba8Format(filtering);
  return scene;
}

}  // namespace vistrel_view
