/*
 * Builds the hardware device with the source, sampler and target that the sections draw with, and
 * reads the results back. CreateRealScene has to succeed first, since the other two functions use
 * its staging textures without checking them. WaitForFrames copies a single pixel just to wait for
 * the device, while ReadTarget fetches the whole target for comparison.
 */
#include "RealScene.h"

#include "HardwareDevice.h"

#include <cstring>

namespace vistrel_bench {
namespace {

// Only staging textures get CPU read access; Direct3D 10 does not allow it for default or
// immutable ones.
D3D10_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, D3D10_USAGE usage, UINT bindFlags) {
  const UINT cpuAccess = usage == D3D10_USAGE_STAGING ? D3D10_CPU_ACCESS_READ : 0;
  return vistrel_test::TextureDesc(width, height, usage, bindFlags, cpuAccess);
}

// A pattern with detail everywhere, so that any misplaced texel shows.
std::vector<uint32_t> SourcePixels(UINT width, UINT height) {
  std::vector<uint32_t> pixels(size_t{width} * height);
  for (UINT y = 0; y < height; ++y) {
    // At x 40, y 20 the low byte is 280 % 256 = 0x18, the next 260 % 256 = 0x04 and the third 40 ^
    // 20 = 0x3C, which gives 0xFF3C0418.
    for (UINT x = 0; x < width; ++x) pixels[size_t{y} * width + x] = 0xFF000000u | (x * 7 % 256) | (y * 13 % 256) << 8 | ((x ^ y) & 255) << 16;
  }
  return pixels;
}

HRESULT CreateSource(RealScene& scene, UINT width, UINT height) {
  const std::vector<uint32_t> pixels = SourcePixels(width, height);
  // An immutable texture must get its pixels at creation. They are copied during that call, so the
  // local vector may go afterwards.
  const D3D10_TEXTURE2D_DESC desc = TextureDesc(width, height, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE);
  D3D10_SUBRESOURCE_DATA data = {};
  data.pSysMem = pixels.data();
  data.SysMemPitch = width * 4;
  HRESULT hr = scene.device->CreateTexture2D(&desc, &data, &scene.sourceTexture);
  if (SUCCEEDED(hr)) hr = scene.device->CreateShaderResourceView(scene.sourceTexture.Get(), nullptr, &scene.source);
  return hr;
}

HRESULT CreateSampler(RealScene& scene) {
  D3D10_SAMPLER_DESC desc = {};
  desc.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
  // Clamping keeps linear filtering at the border from mixing in texels of the opposite edge.
  desc.AddressU = desc.AddressV = desc.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.MaxAnisotropy = 1;
  desc.ComparisonFunc = D3D10_COMPARISON_NEVER;
  desc.MaxLOD = D3D10_FLOAT32_MAX;
  return scene.device->CreateSamplerState(&desc, &scene.sampler);
}

HRESULT CreateTargets(RealScene& scene, UINT width, UINT height) {
  const D3D10_TEXTURE2D_DESC desc = TextureDesc(width, height, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET);
  // One staging texture for each way of reading back: a single pixel for WaitForFrames, the full
  // size for ReadTarget. Staging textures cannot be bound to the pipeline, hence the bind flags of
  // 0.
  const D3D10_TEXTURE2D_DESC pixelDesc = TextureDesc(1, 1, D3D10_USAGE_STAGING, 0);
  const D3D10_TEXTURE2D_DESC wholeDesc = TextureDesc(width, height, D3D10_USAGE_STAGING, 0);
  HRESULT hr = scene.device->CreateTexture2D(&desc, nullptr, &scene.target);
  if (SUCCEEDED(hr)) hr = scene.device->CreateRenderTargetView(scene.target.Get(), nullptr, &scene.targetView);
  if (SUCCEEDED(hr)) hr = scene.device->CreateTexture2D(&pixelDesc, nullptr, &scene.onePixel);
  if (SUCCEEDED(hr)) hr = scene.device->CreateTexture2D(&wholeDesc, nullptr, &scene.wholeTarget);
  return hr;
}

}  // namespace

HRESULT CreateRealScene(UINT targetWidth, UINT targetHeight, UINT sourceWidth, UINT sourceHeight,
                        RealScene& scene) {
  // Kept because both read-back functions work from the size in the scene.
  scene.width = targetWidth;
  scene.height = targetHeight;
  HRESULT hr = D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &scene.device);
  if (SUCCEEDED(hr)) hr = CreateSource(scene, sourceWidth, sourceHeight);
  if (SUCCEEDED(hr)) hr = CreateSampler(scene);
  if (SUCCEEDED(hr)) hr = CreateTargets(scene, targetWidth, targetHeight);
  return hr;
}

void WaitForFrames(RealScene& scene) {
  // The centre pixel, which every frame covers.
  const D3D10_BOX box = {scene.width / 2, scene.height / 2, 0, scene.width / 2 + 1, scene.height / 2 + 1, 1};
  // The box's right and bottom edges are exclusive, so it holds one pixel: in a 1920 by 1080
  // target, x 960 and y 540.
  scene.device->CopySubresourceRegion(scene.onePixel.Get(), 0, 0, 0, 0, scene.target.Get(), 0, &box);
  D3D10_MAPPED_TEXTURE2D mapped = {};
  // Map blocks until the copy is done, and the copy is queued behind the frames. The pixel itself
  // is not looked at.
  if (SUCCEEDED(scene.onePixel->Map(0, D3D10_MAP_READ, 0, &mapped))) scene.onePixel->Unmap(0);
}

std::vector<uint32_t> ReadTarget(RealScene& scene) {
  scene.device->CopyResource(scene.wholeTarget.Get(), scene.target.Get());
  D3D10_MAPPED_TEXTURE2D mapped = {};
  // An empty vector tells the caller that the read failed.
  if (FAILED(scene.wholeTarget->Map(0, D3D10_MAP_READ, 0, &mapped))) return {};
  std::vector<uint32_t> pixels(size_t{scene.width} * scene.height);
  for (UINT y = 0; y < scene.height; ++y) {
    // Copied row by row because RowPitch may be larger than the width times 4 bytes, while the
    // result is tightly packed.
    std::memcpy(&pixels[size_t{y} * scene.width], static_cast<const uint8_t*>(mapped.pData) + size_t{y} * mapped.RowPitch,
                size_t{scene.width} * 4);
  }
  scene.wholeTarget->Unmap(0);
  return pixels;
}

}  // namespace vistrel_bench
