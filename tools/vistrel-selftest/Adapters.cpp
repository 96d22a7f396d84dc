#include "Adapters.h"

#include "Text.h"

namespace vistrel_selftest {
namespace {

const char kWarpLabel[] = "WARP (D3D10_DRIVER_TYPE_WARP)";

// If GetDesc fails, the description, IDs and memory keep their earlier values; the driver version
// is overwritten either way.
void FillFrom(Adapter& entry, IDXGIAdapter* adapter) {
  DXGI_ADAPTER_DESC desc = {};
  if (SUCCEEDED(adapter->GetDesc(&desc))) {
    entry.description = Utf8(desc.Description);
    entry.vendorId = desc.VendorId;
    entry.deviceId = desc.DeviceId;
    entry.dedicatedVideoMemory = desc.DedicatedVideoMemory;
  }
  // The user-mode driver's version, as a.b.c.d in two 32-bit halves.
  LARGE_INTEGER version = {};
  if (SUCCEEDED(adapter->CheckInterfaceSupport(__uuidof(ID3D10Device), &version))) {
    // Each half packs two 16-bit parts, the higher first: a HighPart of 0x001B0015 gives "27.21".
    // The mask also drops the sign bits that shifting a negative HighPart brings in.
    entry.driverVersion = Format("%lu.%lu.%lu.%lu", static_cast<unsigned long>(version.HighPart >> 16 & 0xFFFF),
                                 static_cast<unsigned long>(version.HighPart & 0xFFFF),
                                 static_cast<unsigned long>(version.LowPart >> 16 & 0xFFFF),
                                 static_cast<unsigned long>(version.LowPart & 0xFFFF));
  } else {
    entry.driverVersion = "unknown (the adapter reports no Direct3D 10 driver)";
  }
}

}  // namespace

ComPtr<ID3D10Device> Adapter::CreateDevice() const { return vistrel_test::CreateDeviceOn(adapter.Get(), driverType); }

std::string Adapter::Summary() const {
  // Shifting by 20 turns bytes into whole MiB, rounding down.
  return Format("%s, vendor 0x%04X, device 0x%04X, %llu MiB dedicated video memory, user-mode driver %s",
                description.c_str(), vendorId, deviceId, dedicatedVideoMemory >> 20, driverVersion.c_str());
}

std::vector<Adapter> ListAdapters(std::string& error) {
  std::vector<Adapter> adapters;
  ComPtr<IDXGIFactory> factory;
  const HRESULT hr = CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(factory.GetAddressOf()));
  if (FAILED(hr)) {
    error = Format("CreateDXGIFactory failed with HRESULT 0x%08lX", static_cast<unsigned long>(hr));
    // Wine's DXGI answers so when it has no X display to reach a device through.
    if (hr == DXGI_ERROR_UNSUPPORTED) error += " (DXGI_ERROR_UNSUPPORTED; under Wine it needs an X display)";
    return adapters;
  }
  ComPtr<IDXGIAdapter> adapter;
  for (UINT i = 0; factory->EnumAdapters(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
    Adapter entry;
    entry.name = std::to_string(i);
    entry.adapter = adapter;
    entry.driverType = D3D10_DRIVER_TYPE_HARDWARE;
    FillFrom(entry, adapter.Get());
    adapters.push_back(entry);
    adapter.Reset();
  }
  if (adapters.empty()) error = "DXGI lists no adapter";
  return adapters;
}

Adapter WarpAdapter() {
  Adapter warp;
  warp.name = "warp";
  warp.driverType = D3D10_DRIVER_TYPE_WARP;
  warp.description = kWarpLabel;
  warp.driverVersion = "unknown";
  return warp;
}

void Describe(Adapter& entry, ID3D10Device* device) {
  ComPtr<IDXGIDevice> dxgiDevice;
  ComPtr<IDXGIAdapter> adapter;
  if (SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(dxgiDevice.GetAddressOf()))) &&
      SUCCEEDED(dxgiDevice->GetAdapter(&adapter))) {
    FillFrom(entry, adapter.Get());
  }
  // A WARP device names an adapter of its own (or, under Wine, the hardware
  // one): the label says which device that adapter belongs to.
  if (entry.driverType == D3D10_DRIVER_TYPE_WARP && entry.description != kWarpLabel)
    entry.description = std::string(kWarpLabel) + "; its device's adapter: " + entry.description;
}

}  // namespace vistrel_selftest
