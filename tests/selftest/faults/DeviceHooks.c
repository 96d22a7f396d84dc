// Written in C, where d3d10.h names each entry of the device's method table.
#include "DeviceHooks.h"

static DXGI_FORMAT hiddenFormat = DXGI_FORMAT_UNKNOWN;
static UINT hiddenSamples = 0;
static HRESULT(STDMETHODCALLTYPE* realCheckFormatSupport)(ID3D10Device*, DXGI_FORMAT, UINT*);
static HRESULT(STDMETHODCALLTYPE* realCheckMultisampleQualityLevels)(ID3D10Device*, DXGI_FORMAT, UINT, UINT*);
static int shifting = 0;
static void(STDMETHODCALLTYPE* realRSSetViewports)(ID3D10Device*, UINT, const D3D10_VIEWPORT*);

static HRESULT STDMETHODCALLTYPE CheckFormatSupportHiding(ID3D10Device* device, DXGI_FORMAT format, UINT* support) {
  const HRESULT hr = realCheckFormatSupport(device, format, support);
  if (SUCCEEDED(hr) && support && format == hiddenFormat) *support = 0;
  return hr;
}

static HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevelsHiding(ID3D10Device* device, DXGI_FORMAT format,
                                                                     UINT samples, UINT* levels) {
  const HRESULT hr = realCheckMultisampleQualityLevels(device, format, samples, levels);
  if (SUCCEEDED(hr) && levels && samples == hiddenSamples) *levels = 0;
  return hr;
}

static void STDMETHODCALLTYPE RSSetViewportsShifted(ID3D10Device* device, UINT count,
                                                    const D3D10_VIEWPORT* viewports) {
  if (!shifting || count != 1 || !viewports) {
    realRSSetViewports(device, count, viewports);
    return;
  }
  D3D10_VIEWPORT moved = viewports[0];
  moved.TopLeftX += 1;
  realRSSetViewports(device, 1, &moved);
}

static void Replace(void** entry, void* function) {
  DWORD protection = 0;
  if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) return;
  *entry = function;
  VirtualProtect(entry, sizeof *entry, protection, &protection);
}

void HideFormat(ID3D10Device* device, DXGI_FORMAT format) {
  hiddenFormat = format;
  if (device->lpVtbl->CheckFormatSupport == CheckFormatSupportHiding) return;
  realCheckFormatSupport = device->lpVtbl->CheckFormatSupport;
  Replace((void**)&device->lpVtbl->CheckFormatSupport, (void*)CheckFormatSupportHiding);
}

void HideSampleCount(ID3D10Device* device, UINT samples) {
  hiddenSamples = samples;
  if (device->lpVtbl->CheckMultisampleQualityLevels == CheckMultisampleQualityLevelsHiding) return;
  realCheckMultisampleQualityLevels = device->lpVtbl->CheckMultisampleQualityLevels;
  Replace((void**)&device->lpVtbl->CheckMultisampleQualityLevels, (void*)CheckMultisampleQualityLevelsHiding);
}

void ShiftViewports(ID3D10Device* device, int on) {
  shifting = on;
  if (device->lpVtbl->RSSetViewports == RSSetViewportsShifted) return;
  realRSSetViewports = device->lpVtbl->RSSetViewports;
  Replace((void**)&device->lpVtbl->RSSetViewports, (void*)RSSetViewportsShifted);
}
