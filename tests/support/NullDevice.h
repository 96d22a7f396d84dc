// NullDevice: an ID3D10Device whose methods do nothing, so that a benchmark
// measures the plug-in's own cost of a frame. Creation methods return
// E_NOTIMPL and write null to their out-pointer, so a plug-in cannot be
// initialized on it: initialize on a RecordingDevice, then render on a
// NullDevice. Getters leave their outputs untouched; the other HRESULT
// methods return S_OK (GetDeviceRemovedReason, SetExceptionMode) or
// E_NOTIMPL. The test owns the object: AddRef and Release only count.
#pragma once

#include <d3d10.h>

namespace vistrel_test {

// Overrides the whole interface, since a single pure virtual left out would make the class
// abstract. The reference count is its only state, so no call changes what a later draw or getter
// does. Since Release does not delete, an instance can live on the stack or as a member, but it
// must outlive whatever still holds a pointer to it. The count is a plain integer without
// synchronization, so references have to be taken and dropped on one thread.
class NullDevice final : public ID3D10Device {
 public:
  // The count starts at 1 for the test's reference.
  LONG RefCount() const { return refCount_; }

  // Both supported interfaces give the same pointer, as COM's identity rule asks of IUnknown. A
  // successful query adds a reference that the caller must release, or RefCount() stays above its
  // starting value.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    const bool implemented = iid == __uuidof(IUnknown) || iid == __uuidof(ID3D10Device);
    *out = implemented ? static_cast<ID3D10Device*>(this) : nullptr;
    // The out-pointer has already been set to null here, so a caller that ignores the result does
    // not keep a stale pointer.
    if (!implemented) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refCount_); }
  // Stops at zero instead of going negative. From the starting count, AddRef gives 2, two calls of
  // Release give 1 and 0, and a further Release returns 0 again and changes nothing. An extra
  // release therefore does not show as a negative count.
  ULONG STDMETHODCALLTYPE Release() override {
    return refCount_ > 0 ? static_cast<ULONG>(--refCount_) : 0;
  }

  // The setters below neither read their arguments nor keep them. Fakes made by another device can
  // be passed in, arrays and counts are not checked against each other, and no reference is taken
  // on what is bound, so the counts of those objects stay as the caller left them.
  void STDMETHODCALLTYPE VSSetConstantBuffers(UINT, UINT, ID3D10Buffer* const*) override {}
  void STDMETHODCALLTYPE PSSetShaderResources(UINT, UINT,
                                              ID3D10ShaderResourceView* const*) override {}
  void STDMETHODCALLTYPE PSSetShader(ID3D10PixelShader*) override {}
  void STDMETHODCALLTYPE PSSetSamplers(UINT, UINT, ID3D10SamplerState* const*) override {}
  void STDMETHODCALLTYPE VSSetShader(ID3D10VertexShader*) override {}
  // The draw calls need no shader, layout or buffer set beforehand; they return at once whatever
  // was or was not bound.
  void STDMETHODCALLTYPE DrawIndexed(UINT, UINT, INT) override {}
  void STDMETHODCALLTYPE Draw(UINT, UINT) override {}
  void STDMETHODCALLTYPE PSSetConstantBuffers(UINT, UINT, ID3D10Buffer* const*) override {}
  void STDMETHODCALLTYPE IASetInputLayout(ID3D10InputLayout*) override {}
  void STDMETHODCALLTYPE IASetVertexBuffers(UINT, UINT, ID3D10Buffer* const*, const UINT*,
                                            const UINT*) override {}
  void STDMETHODCALLTYPE IASetIndexBuffer(ID3D10Buffer*, DXGI_FORMAT, UINT) override {}
  void STDMETHODCALLTYPE DrawIndexedInstanced(UINT, UINT, UINT, INT, UINT) override {}
  void STDMETHODCALLTYPE DrawInstanced(UINT, UINT, UINT, UINT) override {}
  void STDMETHODCALLTYPE GSSetConstantBuffers(UINT, UINT, ID3D10Buffer* const*) override {}
  void STDMETHODCALLTYPE GSSetShader(ID3D10GeometryShader*) override {}
  void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY) override {}
  void STDMETHODCALLTYPE VSSetShaderResources(UINT, UINT,
                                              ID3D10ShaderResourceView* const*) override {}
  void STDMETHODCALLTYPE VSSetSamplers(UINT, UINT, ID3D10SamplerState* const*) override {}
  void STDMETHODCALLTYPE SetPredication(ID3D10Predicate*, WINBOOL) override {}
  void STDMETHODCALLTYPE GSSetShaderResources(UINT, UINT,
                                              ID3D10ShaderResourceView* const*) override {}
  void STDMETHODCALLTYPE GSSetSamplers(UINT, UINT, ID3D10SamplerState* const*) override {}
  // Binding targets does not unbind anything, and the views are not touched, so null views and a
  // count of zero are as good as real ones here.
  void STDMETHODCALLTYPE OMSetRenderTargets(UINT, ID3D10RenderTargetView* const*,
                                            ID3D10DepthStencilView*) override {}
  void STDMETHODCALLTYPE OMSetBlendState(ID3D10BlendState*, const FLOAT*, UINT) override {}
  void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D10DepthStencilState*, UINT) override {}
  void STDMETHODCALLTYPE SOSetTargets(UINT, ID3D10Buffer* const*, const UINT*) override {}
  void STDMETHODCALLTYPE DrawAuto() override {}
  void STDMETHODCALLTYPE RSSetState(ID3D10RasterizerState*) override {}
  void STDMETHODCALLTYPE RSSetViewports(UINT, const D3D10_VIEWPORT*) override {}
  void STDMETHODCALLTYPE RSSetScissorRects(UINT, const D3D10_RECT*) override {}
  void STDMETHODCALLTYPE CopySubresourceRegion(ID3D10Resource*, UINT, UINT, UINT, UINT,
                                               ID3D10Resource*, UINT, const D3D10_BOX*) override {}
  void STDMETHODCALLTYPE CopyResource(ID3D10Resource*, ID3D10Resource*) override {}
  // The source data is not read, so the time a caller measures includes preparing the data but no
  // copy of it.
  void STDMETHODCALLTYPE UpdateSubresource(ID3D10Resource*, UINT, const D3D10_BOX*, const void*,
                                           UINT, UINT) override {}
  void STDMETHODCALLTYPE ClearRenderTargetView(ID3D10RenderTargetView*, const FLOAT*) override {}
  void STDMETHODCALLTYPE ClearDepthStencilView(ID3D10DepthStencilView*, UINT, FLOAT,
                                               UINT8) override {}
  void STDMETHODCALLTYPE GenerateMips(ID3D10ShaderResourceView*) override {}
  void STDMETHODCALLTYPE ResolveSubresource(ID3D10Resource*, UINT, ID3D10Resource*, UINT,
                                            DXGI_FORMAT) override {}
  // As the getters below write nothing, a caller that saves state and later releases what it got
  // must set its pointers to null before the call. Otherwise it would use whatever the variables
  // held. RecordingDevice differs here: it clears these outputs.
  void STDMETHODCALLTYPE VSGetConstantBuffers(UINT, UINT, ID3D10Buffer**) override {}
  void STDMETHODCALLTYPE PSGetShaderResources(UINT, UINT, ID3D10ShaderResourceView**) override {}
  void STDMETHODCALLTYPE PSGetShader(ID3D10PixelShader**) override {}
  void STDMETHODCALLTYPE PSGetSamplers(UINT, UINT, ID3D10SamplerState**) override {}
  void STDMETHODCALLTYPE VSGetShader(ID3D10VertexShader**) override {}
  void STDMETHODCALLTYPE PSGetConstantBuffers(UINT, UINT, ID3D10Buffer**) override {}
  void STDMETHODCALLTYPE IAGetInputLayout(ID3D10InputLayout**) override {}
  void STDMETHODCALLTYPE IAGetVertexBuffers(UINT, UINT, ID3D10Buffer**, UINT*, UINT*) override {}
  void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D10Buffer**, DXGI_FORMAT*, UINT*) override {}
  void STDMETHODCALLTYPE GSGetConstantBuffers(UINT, UINT, ID3D10Buffer**) override {}
  void STDMETHODCALLTYPE GSGetShader(ID3D10GeometryShader**) override {}
  void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY*) override {}
  void STDMETHODCALLTYPE VSGetShaderResources(UINT, UINT, ID3D10ShaderResourceView**) override {}
  void STDMETHODCALLTYPE VSGetSamplers(UINT, UINT, ID3D10SamplerState**) override {}
  void STDMETHODCALLTYPE GetPredication(ID3D10Predicate**, WINBOOL*) override {}
  void STDMETHODCALLTYPE GSGetShaderResources(UINT, UINT, ID3D10ShaderResourceView**) override {}
  void STDMETHODCALLTYPE GSGetSamplers(UINT, UINT, ID3D10SamplerState**) override {}
  void STDMETHODCALLTYPE OMGetRenderTargets(UINT, ID3D10RenderTargetView**,
                                            ID3D10DepthStencilView**) override {}
  void STDMETHODCALLTYPE OMGetBlendState(ID3D10BlendState**, FLOAT*, UINT*) override {}
  void STDMETHODCALLTYPE OMGetDepthStencilState(ID3D10DepthStencilState**, UINT*) override {}
  void STDMETHODCALLTYPE SOGetTargets(UINT, ID3D10Buffer**, UINT*) override {}
  void STDMETHODCALLTYPE RSGetState(ID3D10RasterizerState**) override {}
  // The count is left as the caller passed it, so a caller that asks for the number of viewports
  // reads back its own value.
  void STDMETHODCALLTYPE RSGetViewports(UINT*, D3D10_VIEWPORT*) override {}
  void STDMETHODCALLTYPE RSGetScissorRects(UINT*, D3D10_RECT*) override {}
  // S_OK means that the device is still present, so code that polls for a lost device carries on
  // with its normal path.
  HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return S_OK; }
  // The flags are accepted but not kept: GetExceptionMode returns 0 even after a successful call
  // with other flags.
  HRESULT STDMETHODCALLTYPE SetExceptionMode(UINT) override { return S_OK; }
  UINT STDMETHODCALLTYPE GetExceptionMode() override { return 0; }
  // The size is not written either, so the result has to be checked before it is used.
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override {
    return E_NOTIMPL;
  }
  // Takes no reference on the object, as nothing is stored; the caller's count stays as it was.
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override {
    return E_NOTIMPL;
  }
  void STDMETHODCALLTYPE ClearState() override {}
  void STDMETHODCALLTYPE Flush() override {}
  // As with the other creation methods, the description and initial data are not looked at. A null
  // description or a zero size gives the same E_NOTIMPL as a valid call, so argument checks cannot
  // be tested on this device.
  HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D10_BUFFER_DESC*, const D3D10_SUBRESOURCE_DATA*,
                                         ID3D10Buffer** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D10_TEXTURE1D_DESC*,
                                            const D3D10_SUBRESOURCE_DATA*,
                                            ID3D10Texture1D** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D10_TEXTURE2D_DESC*,
                                            const D3D10_SUBRESOURCE_DATA*,
                                            ID3D10Texture2D** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D10_TEXTURE3D_DESC*,
                                            const D3D10_SUBRESOURCE_DATA*,
                                            ID3D10Texture3D** out) override {
    return Refuse(out);
  }
  // The resource gets no reference, because no view is made that would hold one.
  HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D10Resource*,
                                                     const D3D10_SHADER_RESOURCE_VIEW_DESC*,
                                                     ID3D10ShaderResourceView** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D10Resource*,
                                                   const D3D10_RENDER_TARGET_VIEW_DESC*,
                                                   ID3D10RenderTargetView** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D10Resource*,
                                                   const D3D10_DEPTH_STENCIL_VIEW_DESC*,
                                                   ID3D10DepthStencilView** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC*, UINT, const void*,
                                              SIZE_T, ID3D10InputLayout** out) override {
    return Refuse(out);
  }
  // The byte code is not read, so any pointer and length will do, including null and zero.
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const void*, SIZE_T,
                                               ID3D10VertexShader** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void*, SIZE_T,
                                                 ID3D10GeometryShader** out) override {
    return Refuse(out);
  }
  // The stream-output declaration and its count are ignored too; the call ends in the same refusal
  // as CreateGeometryShader.
  HRESULT STDMETHODCALLTYPE
  CreateGeometryShaderWithStreamOutput(const void*, SIZE_T, const D3D10_SO_DECLARATION_ENTRY*, UINT,
                                       UINT, ID3D10GeometryShader** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const void*, SIZE_T,
                                              ID3D10PixelShader** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D10_BLEND_DESC*,
                                             ID3D10BlendState** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D10_DEPTH_STENCIL_DESC*,
                                                    ID3D10DepthStencilState** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D10_RASTERIZER_DESC*,
                                                  ID3D10RasterizerState** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D10_SAMPLER_DESC*,
                                               ID3D10SamplerState** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateQuery(const D3D10_QUERY_DESC*, ID3D10Query** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D10_QUERY_DESC*,
                                            ID3D10Predicate** out) override {
    return Refuse(out);
  }
  HRESULT STDMETHODCALLTYPE CreateCounter(const D3D10_COUNTER_DESC*, ID3D10Counter** out) override {
    return Refuse(out);
  }
  // This and the other Check methods have no object to hand out, so they bypass Refuse and leave
  // their outputs as they were. Callers must go by the HRESULT.
  HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT, UINT, UINT*) override {
    return E_NOTIMPL;
  }
  void STDMETHODCALLTYPE CheckCounterInfo(D3D10_COUNTER_INFO*) override {}
  HRESULT STDMETHODCALLTYPE CheckCounter(const D3D10_COUNTER_DESC*, D3D10_COUNTER_TYPE*, UINT*,
                                         char*, UINT*, char*, UINT*, char*, UINT*) override {
    return E_NOTIMPL;
  }
  // Zero says that the device was created with no special flags, such as the debug or the
  // single-threaded one.
  UINT STDMETHODCALLTYPE GetCreationFlags() override { return 0; }
  // Counts as a creation method here: T is deduced as void, so the untyped out-pointer is set to
  // null by the same helper.
  HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE, REFIID, void** out) override {
    return Refuse(out);
  }
  void STDMETHODCALLTYPE SetTextFilterSize(UINT, UINT) override {}
  void STDMETHODCALLTYPE GetTextFilterSize(UINT*, UINT*) override {}

 private:
  // The common end of the creation methods. The template spares a cast for each interface type,
  // and a null out-pointer is allowed. Clearing the pointer matters for callers that release on
  // failure whatever they find there.
  template <class T>
  static HRESULT Refuse(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  // Includes the test's own reference, so a balanced user of the device leaves it at 1. A higher
  // value after cleanup means that a reference is still held.
  LONG refCount_ = 1;
};

}  // namespace vistrel_test
