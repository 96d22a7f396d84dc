/*
 * Implements the bookkeeping shared by the COM fakes and the fixed answers of the individual ones.
 * Constructing a fake enters its address in a registry and destroying it takes it out; log lines
 * look pointers up there to print names. The interface methods log their call through the fake's
 * device, if it has one, and then fill the caller's output. Reference counts are only numbers
 * here: they change the printed name and reveal surplus releases, but do not end a fake's life.
 */
#include "FakeObjects.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <map>

#include "RecordingDevice.h"

namespace vistrel_test {
namespace {

// Every live fake by its COM address, so that any log line can name any fake.
std::map<const IUnknown*, const FakeObject*>& Registry() {
  // Built on first use, inside the first fake's constructor, so it also outlives fakes with static
  // storage.
  static std::map<const IUnknown*, const FakeObject*> fakes;
  return fakes;
}

}  // namespace

// The pointer is looked up and printed but not followed, so one to an object already destroyed can
// be passed too.
std::string NameOf(const IUnknown* object) {
  if (!object) return "null";
  if (const FakeObject* fake = FindFake(object))
    return fake->RefCount() > 0 ? fake->Name() : fake->Name() + " (released)";
  char text[32];
  std::snprintf(text, sizeof text, "unknown@0x%08lX",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object)));
  return text;
}

// Matches by exact address. A FakeChild registers its IUnknown address, which its other COM
// interfaces share because they form a single inheritance chain.
const FakeObject* FindFake(const IUnknown* object) {
  auto found = Registry().find(object);
  return found == Registry().end() ? nullptr : found->second;
}

FakeObject::FakeObject(IUnknown* self, std::string name, RecordingDevice* device)
    : self_(self), name_(std::move(name)), device_(device) {
  Registry()[self_] = this;
}

// Removes the entry so that a later object at the same address is not printed under this name.
FakeObject::~FakeObject() { Registry().erase(self_); }

ULONG FakeObject::CountAddRef() { return static_cast<ULONG>(++count_); }

// The count is tested before it drops: going from 1 to 0 is normal, while a call at 0 records an
// error, leaves -1 and returns 0. Without the clamp, -1 would come back as a huge ULONG.
ULONG FakeObject::CountRelease() {
  if (count_ <= 0 && device_)
    device_->RecordError(name_ + ": Release() with reference count " + std::to_string(count_));
  --count_;
  return count_ > 0 ? static_cast<ULONG>(count_) : 0;
}

// Uses NameOf instead of the stored name, so a call made after the last release appears as "target
// (released).GetDesc()".
void FakeObject::Log(const char* method, const std::string& args, const std::string& result) const {
  if (device_) device_->Record(NameOf(self_) + "." + method, args, result);
}

// One pointer serves all implemented interfaces, since they share the IUnknown address; a fake
// with a second COM base would need a cast for each. Logging comes before the count goes up, so a
// query on a released fake is still marked as such. A null `out` gives E_POINTER and adds no
// reference.
HRESULT FakeObject::Answer(REFIID iid, bool implemented, void** out) {
  const HRESULT hr = !out ? E_POINTER : implemented ? S_OK : E_NOINTERFACE;
  Log("QueryInterface", FormatIid(iid), FormatHresult(hr));
  if (!out) return hr;
  *out = implemented ? self_ : nullptr;
  if (implemented) CountAddRef();
  return hr;
}

// The caller owns the added reference and must release it, as with a real device child.
void FakeObject::HandOutDevice(ID3D10Device** out) {
  Log("GetDevice", "");
  if (!out) return;
  *out = device_;
  if (device_) device_->AddRef();
}

HRESULT FakeObject::GetPrivateDataNotImplemented(REFGUID guid, UINT* size, void*) {
  Log("GetPrivateData", Args(FormatIid(guid), Ptr(size)), FormatHresult(E_NOTIMPL));
  if (size) *size = 0;
  return E_NOTIMPL;
}

// The call is logged with its bytes, but nothing is stored, so a later GetPrivateData fails as
// well.
HRESULT FakeObject::SetPrivateDataNotImplemented(REFGUID guid, UINT size, const void* data) {
  Log("SetPrivateData", Args(FormatIid(guid), size, FormatBytes(data, size)),
      FormatHresult(E_NOTIMPL));
  return E_NOTIMPL;
}

HRESULT FakeObject::SetPrivateDataInterfaceNotImplemented(REFGUID guid, const IUnknown* data) {
  Log("SetPrivateDataInterface", Args(FormatIid(guid), data), FormatHresult(E_NOTIMPL));
  return E_NOTIMPL;
}

FakeBuffer::FakeBuffer(std::string name, const D3D10_BUFFER_DESC& desc, RecordingDevice* device)
    : FakeResource(std::move(name), D3D10_RESOURCE_DIMENSION_BUFFER, device), desc_(desc) {}

HRESULT FakeBuffer::Map(D3D10_MAP type, UINT flags, void** data) {
  Log("Map", Args(type, flags), FormatHresult(E_NOTIMPL));
  // Null makes a caller that ignores the failure stop at once instead of writing through an old
  // pointer.
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

void FakeBuffer::Unmap() { Log("Unmap", ""); }

void FakeBuffer::GetDesc(D3D10_BUFFER_DESC* desc) {
  Log("GetDesc", "");
  if (desc) *desc = desc_;
}

// desc_() zeroes the whole description first; the CPU access and misc flags, not set below, rely
// on that.
FakeTexture2D::FakeTexture2D(std::string name, UINT width, UINT height, RecordingDevice* device)
    : FakeResource(std::move(name), D3D10_RESOURCE_DIMENSION_TEXTURE2D, device), desc_() {
  desc_.Width = width;
  desc_.Height = height;
  desc_.MipLevels = 1;
  desc_.ArraySize = 1;
  desc_.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc_.SampleDesc.Count = 1;
  desc_.SampleDesc.Quality = 0;
  desc_.Usage = D3D10_USAGE_DEFAULT;
  desc_.BindFlags = D3D10_BIND_RENDER_TARGET;
}

HRESULT FakeTexture2D::Map(UINT subresource, D3D10_MAP type, UINT flags,
                           D3D10_MAPPED_TEXTURE2D* mapped) {
  Log("Map", Args(subresource, type, flags), FormatHresult(E_NOTIMPL));
  if (mapped) *mapped = D3D10_MAPPED_TEXTURE2D();
  return E_NOTIMPL;
}

void FakeTexture2D::Unmap(UINT subresource) { Log("Unmap", Arg(subresource)); }

void FakeTexture2D::GetDesc(D3D10_TEXTURE2D_DESC* desc) {
  Log("GetDesc", "");
  if (desc) *desc = desc_;
}

FakeShaderResourceView::FakeShaderResourceView(std::string name, RecordingDevice* device)
    : FakeChild(std::move(name), device) {}

// No texture stands behind the view, so the caller gets null and has no reference to release.
void FakeShaderResourceView::GetResource(ID3D10Resource** resource) {
  Log("GetResource", "");
  if (resource) *resource = nullptr;
}

void FakeShaderResourceView::GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* desc) {
  Log("GetDesc", "");
  if (!desc) return;
  *desc = D3D10_SHADER_RESOURCE_VIEW_DESC();
  desc->Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc->ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
  desc->Texture2D.MostDetailedMip = 0;
  desc->Texture2D.MipLevels = 1;
}

FakeRenderTargetView::FakeRenderTargetView(std::string name, RecordingDevice* device)
    : FakeChild(std::move(name), device) {}

void FakeRenderTargetView::GetResource(ID3D10Resource** resource) {
  Log("GetResource", "");
  if (resource) *resource = nullptr;
}

// The description is zeroed before it is filled, so no bytes of the caller's old contents remain
// in the union that holds Texture2D.
void FakeRenderTargetView::GetDesc(D3D10_RENDER_TARGET_VIEW_DESC* desc) {
  Log("GetDesc", "");
  if (!desc) return;
  *desc = D3D10_RENDER_TARGET_VIEW_DESC();
  desc->Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc->ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2D;
  desc->Texture2D.MipSlice = 0;
}

FakeSamplerState::FakeSamplerState(std::string name, RecordingDevice* device)
    : FakeChild(std::move(name), device) {}

// MipLODBias and BorderColor keep the zeros of the cleared description. The lower LOD bound is
// -FLT_MAX because FLT_MIN is the smallest positive normal value, not the most negative one.
void FakeSamplerState::GetDesc(D3D10_SAMPLER_DESC* desc) {
  Log("GetDesc", "");
  if (!desc) return;
  *desc = D3D10_SAMPLER_DESC();
  desc->Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
  desc->AddressU = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc->AddressV = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc->AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  desc->MaxAnisotropy = 16;
  desc->ComparisonFunc = D3D10_COMPARISON_NEVER;
  desc->MinLOD = -FLT_MAX;
  desc->MaxLOD = FLT_MAX;
}

}  // namespace vistrel_test
