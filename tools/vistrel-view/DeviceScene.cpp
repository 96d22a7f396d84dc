#include "DeviceScene.h"

#include <string>

#include "Failure.h"

namespace vistrel_view {
namespace {

void CreateSourceTexture(const Image& image, Scene& scene) {
  if (image.width > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION || image.height > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
    throw Failure{kExitBadImage, L"the image is " + std::to_wstring(image.width) + L"x" +
                                     std::to_wstring(image.height) +
                                     L" pixels; Direct3D 10 textures have at most 8192 a side"};
  }
  D3D10_TEXTURE2D_DESC desc = {};
  desc.Width = image.width;
  desc.Height = image.height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D10_USAGE_IMMUTABLE;
  desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
  D3D10_SUBRESOURCE_DATA data = {};
  data.pSysMem = image.rgba.data();
  data.SysMemPitch = image.width * 4;
  ThrowIfFailed(scene.device->CreateTexture2D(&desc, &data, &scene.sourceTexture), kExitNoDevice,
                L"cannot create the source texture");
  ThrowIfFailed(scene.device->CreateShaderResourceView(scene.sourceTexture.Get(), nullptr, &scene.sourceView),
                kExitNoDevice, L"cannot create the source texture's view");
}

void CreateSampler(Scene& scene) {
  D3D10_SAMPLER_DESC desc = {};
  desc.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
  desc.AddressU = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.AddressV = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.MaxAnisotropy = 1;
  desc.ComparisonFunc = D3D10_COMPARISON_NEVER;
  desc.MaxLOD = D3D10_FLOAT32_MAX;
  ThrowIfFailed(scene.device->CreateSamplerState(&desc, &scene.sampler), kExitNoDevice,
                L"cannot create the sampler");
}

}  // namespace

Scene CreateScene(const Image& image) {
  Scene scene;
  ThrowIfFailed(D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &scene.device),
                kExitNoDevice, L"no Direct3D 10 hardware device (under Wine it needs an X display)");
  CreateSourceTexture(image, scene);
  CreateSampler(scene);
  return scene;
}

}  // namespace vistrel_view
