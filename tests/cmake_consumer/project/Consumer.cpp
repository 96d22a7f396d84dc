// Links CreateConverterObject through the import library of Vistrel's CMake
// package, initializes the plug-in on a hardware device (which reads the two
// shader files copied beside this program) and draws one frame of a 2 x 2
// green image into a 64 x 64 target. Prints the centre pixel and exits with 0
// only when it is the image's green.
#include <d3d10.h>

#include <cstdint>
#include <cstdio>

#include "RenderingPipelinePlugin.h"

namespace {

// The pixel read back at the end is column 32 of row 32, kTarget / 2 both ways.
constexpr UINT kTarget = 64;
constexpr uint32_t kGreen = 0xFF00FF00u;  // R8G8B8A8 read as one little-endian word

// Takes the pointer by reference and nulls it, so a second call on the same pointer does nothing.
template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// One mip, one slice and one sample in a fixed format: the target and the readback texture then
// match in size and format, as CopyResource requires.
D3D10_TEXTURE2D_DESC Texture(UINT size, D3D10_USAGE usage, UINT bind, UINT cpu) {
  D3D10_TEXTURE2D_DESC desc = {};
  desc.Width = size;
  desc.Height = size;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = usage;
  desc.BindFlags = bind;
  desc.CPUAccessFlags = cpu;
  return desc;
}

int Fail(const char* what, HRESULT hr) {
  std::printf("consumer: %s failed (HRESULT 0x%08lX)\n", what, static_cast<unsigned long>(hr));
  return 1;
}

}  // namespace

int main() {
  ID3D10Device* device = nullptr;
  HRESULT hr = D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &device);
  if (FAILED(hr)) return Fail("D3D10CreateDevice", hr);

  const uint32_t image[4] = {kGreen, kGreen, kGreen, kGreen};
  // The row pitch is 2 * 4 = 8 bytes. The slice pitch matters only for 3D textures and stays 0.
  D3D10_SUBRESOURCE_DATA data = {image, 2 * sizeof(uint32_t), 0};
  // An immutable texture must get its pixels at creation, hence the initial data passed with this
  // description.
  const D3D10_TEXTURE2D_DESC sourceDesc = Texture(2, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0);
  const D3D10_TEXTURE2D_DESC targetDesc = Texture(kTarget, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0);
  const D3D10_TEXTURE2D_DESC readbackDesc = Texture(kTarget, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ);
  ID3D10Texture2D* source = nullptr;
  ID3D10Texture2D* target = nullptr;
  ID3D10Texture2D* readback = nullptr;
  ID3D10ShaderResourceView* sourceView = nullptr;
  ID3D10RenderTargetView* targetView = nullptr;
  // The chain stops at the first failure, so hr still holds that call's result when it is
  // reported.
  if (FAILED(hr = device->CreateTexture2D(&sourceDesc, &data, &source)) ||
      FAILED(hr = device->CreateTexture2D(&targetDesc, nullptr, &target)) ||
      FAILED(hr = device->CreateTexture2D(&readbackDesc, nullptr, &readback)) ||
      FAILED(hr = device->CreateShaderResourceView(source, nullptr, &sourceView)) ||
      FAILED(hr = device->CreateRenderTargetView(target, nullptr, &targetView)))
    return Fail("creating the textures", hr);

  IRenderingPipelinePlugin* plugin = nullptr;
  // The function reports only success or failure, so E_FAIL fills the HRESULT column.
  if (!CreateConverterObject(&plugin)) return Fail("CreateConverterObject", E_FAIL);
  plugin->SetImageSize(2, 2);
  plugin->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);
  if (FAILED(hr = plugin->Initialize(device))) return Fail("Initialize", hr);
  // The sampler is null, which Direct3D 10 treats as the default sampler state. All four texels
  // are the same green, so filtering cannot change the expected colour.
  if (FAILED(hr = plugin->Render(device, target, sourceView, nullptr, targetView, 0, 0, 0, 0)))
    return Fail("Render", hr);
  DestroyRenderingPipelinePlugin(plugin);

  // A default-usage target cannot be mapped by the CPU, so the frame goes through the staging
  // copy. Map then waits until the copy is done.
  device->CopyResource(readback, target);
  D3D10_MAPPED_TEXTURE2D mapped = {};
  if (FAILED(hr = readback->Map(0, D3D10_MAP_READ, 0, &mapped))) return Fail("Map", hr);
  // RowPitch is in bytes and may exceed 64 * 4 = 256, so the row is found by bytes first and only
  // then indexed in whole pixels.
  const auto* row = static_cast<const uint8_t*>(mapped.pData) + (kTarget / 2) * mapped.RowPitch;
  const uint32_t centre = reinterpret_cast<const uint32_t*>(row)[kTarget / 2];
  readback->Unmap(0);

  Release(targetView);
  Release(sourceView);
  Release(readback);
  Release(target);
  Release(source);
  Release(device);
  std::printf("consumer: one frame drawn, centre pixel 0x%08X (expected 0x%08X)\n", centre, kGreen);
  return centre == kGreen ? 0 : 1;
}
