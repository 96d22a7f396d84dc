// The real Direct3D 10 pieces every hardware-device test and the self-test need. Failures
// throw std::runtime_error naming the call and its HRESULT: a test reports it
// as its failure, the self-test as its check's.
#pragma once

#include <d3d10_1.h>
#include <wrl/client.h>

namespace vistrel_test {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

void ThrowIfFailed(HRESULT hr, const char* call);

// A hardware device: under Wine, Mesa's renderer behind wined3d, which needs
// an X display.
ComPtr<ID3D10Device> CreateHardwareDevice();

// A device of `type` on `adapter` (null: the default adapter), as a host
// makes it; D3D10_DRIVER_TYPE_WARP takes no adapter.
ComPtr<ID3D10Device> CreateDeviceOn(IDXGIAdapter* adapter, D3D10_DRIVER_TYPE type);

// A hardware ID3D10Device1 at feature level 10.0, from d3d10_1.dll, which is
// loaded at run time (MinGW has no import library for it).
ComPtr<ID3D10Device1> CreateHardwareDevice1();

// Point sampling and clamped addressing, so each pixel is exactly one texel.
ComPtr<ID3D10SamplerState> CreatePointSampler(ID3D10Device* device);

// The device's reference count, read as AddRef and Release report it.
ULONG ReferenceCount(ID3D10Device* device);

// A one-level R8G8B8A8_UNORM texture description.
D3D10_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, D3D10_USAGE usage, UINT bindFlags, UINT cpuAccess);

}  // namespace vistrel_test
