// The devices the checks run on: the DXGI adapters, and WARP, Windows'
// software renderer, with what the header and the report say about each.
#pragma once

#include <dxgi.h>

#include <string>
#include <vector>

#include "HardwareDevice.h"

namespace vistrel_selftest {

using vistrel_test::ComPtr;

struct Adapter {
  std::string name;              // "0", "1", ... or "warp"
  ComPtr<IDXGIAdapter> adapter;  // null for WARP
  D3D10_DRIVER_TYPE driverType;  // HARDWARE on an adapter, or WARP
  std::string description;
  unsigned vendorId = 0, deviceId = 0;
  unsigned long long dedicatedVideoMemory = 0;
  std::string driverVersion;  // the user-mode driver's, "unknown" when none is reported

  // A new device on this adapter, as a host makes one.
  ComPtr<ID3D10Device> CreateDevice() const;
  // The header's line: description, IDs, memory, driver.
  std::string Summary() const;
};

// Every DXGI adapter in the order DXGI lists them (adapter 0 is the default
// one); empty with `error` set when DXGI cannot be asked.
std::vector<Adapter> ListAdapters(std::string& error);

// WARP; its details come from the device, once one is made (Describe).
Adapter WarpAdapter();

// Fills the description, IDs and driver version from `device`'s adapter; a
// WARP device's description keeps its WARP label first.
void Describe(Adapter& adapter, ID3D10Device* device);

}  // namespace vistrel_selftest
