#include "HardwareDevice.h"

#include <cfloat>
#include <cstdio>
#include <stdexcept>

namespace vistrel_test {

void ThrowIfFailed(HRESULT hr, const char* call) {
  if (SUCCEEDED(hr)) return;
  char text[160];
  std::snprintf(text, sizeof text, "%s failed with HRESULT 0x%08lX", call, static_cast<unsigned long>(hr));
  throw std::runtime_error(text);
}

ComPtr<ID3D10Device> CreateHardwareDevice() {
  ComPtr<ID3D10Device> device;
  ThrowIfFailed(D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &device),
                "D3D10CreateDevice (is there an X display?)");
  return device;
}

namespace {

// D3D10CreateDevice1 of d3d10_1.dll at feature level 10.0, loaded at run time
// (MinGW has no import library for it) and kept, as the devices made by it may
// outlive any caller.
HRESULT CreateDevice1(IDXGIAdapter* adapter, D3D10_DRIVER_TYPE type, ComPtr<ID3D10Device1>& device) {
  using CreateDevice1Function = HRESULT(WINAPI*)(IDXGIAdapter*, D3D10_DRIVER_TYPE, HMODULE, UINT,
                                                 D3D10_FEATURE_LEVEL1, UINT, ID3D10Device1**);
  static const HMODULE library = LoadLibraryW(L"d3d10_1.dll");
  if (!library) ThrowIfFailed(HRESULT_FROM_WIN32(GetLastError()), "LoadLibraryW (d3d10_1.dll)");
  const auto create = reinterpret_cast<CreateDevice1Function>(
      reinterpret_cast<void*>(GetProcAddress(library, "D3D10CreateDevice1")));
  if (!create) ThrowIfFailed(HRESULT_FROM_WIN32(GetLastError()), "GetProcAddress (D3D10CreateDevice1)");
  return create(adapter, type, nullptr, 0, D3D10_FEATURE_LEVEL_10_0, D3D10_1_SDK_VERSION, &device);
}

}  // namespace

ComPtr<ID3D10Device> CreateDeviceOn(IDXGIAdapter* adapter, D3D10_DRIVER_TYPE type) {
  ComPtr<ID3D10Device> device;
  const HRESULT hr = D3D10CreateDevice(adapter, type, nullptr, 0, D3D10_SDK_VERSION, &device);
  if (SUCCEEDED(hr) || type != D3D10_DRIVER_TYPE_WARP) {
    ThrowIfFailed(hr, "D3D10CreateDevice");
    return device;
  }
  // Windows makes WARP devices through Direct3D 10.1.
  ComPtr<ID3D10Device1> device1;
  ThrowIfFailed(CreateDevice1(nullptr, type, device1), "D3D10CreateDevice and D3D10CreateDevice1");
  return device1;
}

ComPtr<ID3D10Device1> CreateHardwareDevice1() {
  ComPtr<ID3D10Device1> device;
  ThrowIfFailed(CreateDevice1(nullptr, D3D10_DRIVER_TYPE_HARDWARE, device), "D3D10CreateDevice1 (is there an X display?)");
  return device;
}

ComPtr<ID3D10SamplerState> CreatePointSampler(ID3D10Device* device) {
  D3D10_SAMPLER_DESC desc = {};
  desc.Filter = D3D10_FILTER_MIN_MAG_MIP_POINT;
  desc.AddressU = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.AddressV = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc.MaxAnisotropy = 1;
  desc.ComparisonFunc = D3D10_COMPARISON_NEVER;
  desc.MaxLOD = FLT_MAX;
  ComPtr<ID3D10SamplerState> sampler;
  ThrowIfFailed(device->CreateSamplerState(&desc, &sampler), "CreateSamplerState");
  return sampler;
}

ULONG ReferenceCount(ID3D10Device* device) {
  device->AddRef();
  return device->Release();
}

D3D10_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, D3D10_USAGE usage, UINT bindFlags, UINT cpuAccess) {
  D3D10_TEXTURE2D_DESC desc = {};
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = usage;
  desc.BindFlags = bindFlags;
  desc.CPUAccessFlags = cpuAccess;
  return desc;
}

}  // namespace vistrel_test
