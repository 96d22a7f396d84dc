// COM objects for device tests: the ones a RecordingDevice hands out
// (FakeBuffer, FakeInputLayout, FakeVertexShader, FakePixelShader) and the
// ones a test lends to Render (FakeTexture2D, FakeShaderResourceView,
// FakeSamplerState, FakeRenderTargetView).
//
// Every fake has a name (what the call log prints for a pointer to it) and a
// reference count that starts at 1 and that the fake never acts on: it stays
// alive at zero, and a Release below zero drives the count negative and, when
// the fake has a device, adds an entry to that device's Errors(). AddRef and
// Release are counted, not logged.
//
// A fake given a RecordingDevice logs each of its other methods there as
// "name.Method(args)", e.g. "target.GetDesc()" (the rules are those of
// RecordingDevice.h), and its GetDevice returns that device with a reference
// added; without a device it logs nothing and GetDevice returns null. The
// device must outlive the fakes that log to it: declare it first.
#pragma once

#include <d3d10.h>

#include <string>
#include <utility>

#include "LogFormat.h"

namespace vistrel_test {

class RecordingDevice;

// The test-side part of every fake: name, count, and the device it logs to.
class FakeObject {
 public:
  FakeObject(IUnknown* self, std::string name, RecordingDevice* device);
  virtual ~FakeObject();
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

  const std::string& Name() const { return name_; }
  LONG RefCount() const { return count_; }

 protected:
  ULONG CountAddRef();
  ULONG CountRelease();
  // Logs "name.method(args)", followed by " -> result" when `result` is set.
  void Log(const char* method, const std::string& args, const std::string& result = "") const;
  // QueryInterface: hands out this object with a reference added when
  // `implemented`, else E_NOINTERFACE and null.
  HRESULT Answer(REFIID iid, bool implemented, void** out);
  void HandOutDevice(ID3D10Device** out);
  HRESULT GetPrivateDataNotImplemented(REFGUID guid, UINT* size, void* data);
  HRESULT SetPrivateDataNotImplemented(REFGUID guid, UINT size, const void* data);
  HRESULT SetPrivateDataInterfaceNotImplemented(REFGUID guid, const IUnknown* data);

 private:
  IUnknown* self_;
  std::string name_;
  RecordingDevice* device_;
  LONG count_ = 1;
};

// The name the call log prints for `object`: "null"; a live fake's name, with
// " (released)" appended once its count is zero or below; otherwise
// "unknown@0x<address>".
std::string NameOf(const IUnknown* object);

// The live fake at `object`, or null.
const FakeObject* FindFake(const IUnknown* object);

// IUnknown and ID3D10DeviceChild for a fake of `Interface`. QueryInterface
// answers IUnknown, ID3D10DeviceChild, each of `Bases` (the interfaces
// between ID3D10DeviceChild and `Interface`) and `Interface`.
template <class Interface, class... Bases>
class FakeChild : public Interface, public FakeObject {
 public:
  FakeChild(std::string name, RecordingDevice* device)
      : FakeObject(static_cast<IUnknown*>(this), std::move(name), device) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    const bool implemented = iid == __uuidof(IUnknown) || iid == __uuidof(ID3D10DeviceChild) ||
                             ((iid == __uuidof(Bases)) || ...) || iid == __uuidof(Interface);
    return Answer(iid, implemented, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return CountAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return CountRelease(); }

  void STDMETHODCALLTYPE GetDevice(ID3D10Device** out) override { HandOutDevice(out); }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override {
    return GetPrivateDataNotImplemented(guid, size, data);
  }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override {
    return SetPrivateDataNotImplemented(guid, size, data);
  }
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override {
    return SetPrivateDataInterfaceNotImplemented(guid, data);
  }
};

// ID3D10Resource on top of FakeChild. Map fails with E_NOTIMPL (null out).
template <class Interface>
class FakeResource : public FakeChild<Interface, ID3D10Resource> {
 public:
  FakeResource(std::string name, D3D10_RESOURCE_DIMENSION dimension, RecordingDevice* device)
      : FakeChild<Interface, ID3D10Resource>(std::move(name), device), dimension_(dimension) {}

  void STDMETHODCALLTYPE GetType(D3D10_RESOURCE_DIMENSION* dimension) override {
    this->Log("GetType", "");
    if (dimension) *dimension = dimension_;
  }
  void STDMETHODCALLTYPE SetEvictionPriority(UINT priority) override {
    this->Log("SetEvictionPriority", Arg(priority));
    evictionPriority_ = priority;
  }
  UINT STDMETHODCALLTYPE GetEvictionPriority() override {
    this->Log("GetEvictionPriority", "", Arg(evictionPriority_));
    return evictionPriority_;
  }

 private:
  D3D10_RESOURCE_DIMENSION dimension_;
  UINT evictionPriority_ = 0;
};

class FakeBuffer final : public FakeResource<ID3D10Buffer> {
 public:
  FakeBuffer(std::string name, const D3D10_BUFFER_DESC& desc, RecordingDevice* device = nullptr);
  const D3D10_BUFFER_DESC& Desc() const { return desc_; }

  HRESULT STDMETHODCALLTYPE Map(D3D10_MAP type, UINT flags, void** data) override;
  void STDMETHODCALLTYPE Unmap() override;
  void STDMETHODCALLTYPE GetDesc(D3D10_BUFFER_DESC* desc) override;

 private:
  D3D10_BUFFER_DESC desc_;
};

// A render target: GetDesc reports `width` x `height`, one mip level, one
// array slice, DXGI_FORMAT_R8G8B8A8_UNORM, SampleDesc {1, 0},
// D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, no CPU access or misc flags.
class FakeTexture2D final : public FakeResource<ID3D10Texture2D> {
 public:
  FakeTexture2D(std::string name, UINT width, UINT height, RecordingDevice* device = nullptr);

  HRESULT STDMETHODCALLTYPE Map(UINT subresource, D3D10_MAP type, UINT flags,
                                D3D10_MAPPED_TEXTURE2D* mapped) override;
  void STDMETHODCALLTYPE Unmap(UINT subresource) override;
  void STDMETHODCALLTYPE GetDesc(D3D10_TEXTURE2D_DESC* desc) override;

 private:
  D3D10_TEXTURE2D_DESC desc_;
};

// GetResource returns null; GetDesc reports an R8G8B8A8_UNORM 2D view of one
// mip level.
class FakeShaderResourceView final : public FakeChild<ID3D10ShaderResourceView, ID3D10View> {
 public:
  explicit FakeShaderResourceView(std::string name, RecordingDevice* device = nullptr);

  void STDMETHODCALLTYPE GetResource(ID3D10Resource** resource) override;
  void STDMETHODCALLTYPE GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* desc) override;
};

// GetResource returns null; GetDesc reports an R8G8B8A8_UNORM 2D view of mip 0.
class FakeRenderTargetView final : public FakeChild<ID3D10RenderTargetView, ID3D10View> {
 public:
  explicit FakeRenderTargetView(std::string name, RecordingDevice* device = nullptr);

  void STDMETHODCALLTYPE GetResource(ID3D10Resource** resource) override;
  void STDMETHODCALLTYPE GetDesc(D3D10_RENDER_TARGET_VIEW_DESC* desc) override;
};

// GetDesc reports D3D10's default sampler: trilinear, clamped, LOD unbounded.
class FakeSamplerState final : public FakeChild<ID3D10SamplerState> {
 public:
  explicit FakeSamplerState(std::string name, RecordingDevice* device = nullptr);

  void STDMETHODCALLTYPE GetDesc(D3D10_SAMPLER_DESC* desc) override;
};

class FakeInputLayout final : public FakeChild<ID3D10InputLayout> {
 public:
  using FakeChild::FakeChild;
};

class FakeVertexShader final : public FakeChild<ID3D10VertexShader> {
 public:
  using FakeChild::FakeChild;
};

class FakePixelShader final : public FakeChild<ID3D10PixelShader> {
 public:
  using FakeChild::FakeChild;
};

}  // namespace vistrel_test
