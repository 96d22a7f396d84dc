// Written in C, where d3d10.h names each entry of the device's method table.
#include "DeviceHooks.h"

#include <string.h>

static DXGI_FORMAT hiddenFormat = DXGI_FORMAT_UNKNOWN;
static UINT hiddenSamples = 0;
static HRESULT(STDMETHODCALLTYPE* realCheckFormatSupport)(ID3D10Device*, DXGI_FORMAT, UINT*);
static HRESULT(STDMETHODCALLTYPE* realCheckMultisampleQualityLevels)(ID3D10Device*, DXGI_FORMAT, UINT, UINT*);
static int shifting = 0;
static void(STDMETHODCALLTYPE* realRSSetViewports)(ID3D10Device*, UINT, const D3D10_VIEWPORT*);
static int movingConstants = 0;
static float constantsShift = 0.0f;
static UINT constantsWidth = 0, constantsHeight = 0;
static void(STDMETHODCALLTYPE* realUpdateSubresource)(ID3D10Device*, ID3D10Resource*, UINT, const D3D10_BOX*,
                                                      const void*, UINT, UINT);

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

// The plug-in's 208-byte record of view constants: the world block's panX
// and panY are floats 3 and 7, the projection's sx and sy floats 32 and 37.
enum { kViewConstantsBytes = 208, kPanX = 3, kPanY = 7, kScaleX = 32, kScaleY = 37 };

static int IsViewConstantBuffer(ID3D10Resource* resource) {
  ID3D10Buffer* buffer = NULL;
  if (FAILED(resource->lpVtbl->QueryInterface(resource, &IID_ID3D10Buffer, (void**)&buffer))) return 0;
  D3D10_BUFFER_DESC desc;
  buffer->lpVtbl->GetDesc(buffer, &desc);
  buffer->lpVtbl->Release(buffer);
  return (desc.BindFlags & D3D10_BIND_CONSTANT_BUFFER) && desc.ByteWidth == kViewConstantsBytes;
}

// The quad lands at clip x = -sx (x + panX) and clip y = sy (y + panY), so
// `shift` pixels right and down is -2 shift / (width sx) in panX and
// -2 shift / (height sy) in panY.
static void STDMETHODCALLTYPE UpdateSubresourceMoved(ID3D10Device* device, ID3D10Resource* resource, UINT subresource,
                                                     const D3D10_BOX* box, const void* data, UINT rowPitch,
                                                     UINT depthPitch) {
  if (!movingConstants || box || !data || !IsViewConstantBuffer(resource)) {
    realUpdateSubresource(device, resource, subresource, box, data, rowPitch, depthPitch);
    return;
  }
  float record[kViewConstantsBytes / sizeof(float)];
  memcpy(record, data, sizeof record);
  record[kPanX] -= 2.0f * constantsShift / ((float)constantsWidth * record[kScaleX]);
  record[kPanY] -= 2.0f * constantsShift / ((float)constantsHeight * record[kScaleY]);
  realUpdateSubresource(device, resource, subresource, box, record, rowPitch, depthPitch);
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

void ShiftConstants(ID3D10Device* device, float pixels, UINT width, UINT height) {
  movingConstants = pixels != 0.0f;
  constantsShift = pixels;
  constantsWidth = width;
  constantsHeight = height;
  if (device->lpVtbl->UpdateSubresource == UpdateSubresourceMoved) return;
  realUpdateSubresource = device->lpVtbl->UpdateSubresource;
  Replace((void**)&device->lpVtbl->UpdateSubresource, (void*)UpdateSubresourceMoved);
}
