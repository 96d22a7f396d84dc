// RecordingDevice: an ID3D10Device for tests. It logs every call as a line of
// text, keeps byte copies of what is created and uploaded, counts references
// on everything it hands out, and fails chosen creation calls on request.
//
//   RecordingDevice device;  // first, so that it outlives the fakes below
//   FakeTexture2D target("target", 640, 480, &device);
//   FakeRenderTargetView targetView("targetView");
//   ...
//   size_t frameStart = device.Calls().size();
//   plugin->Render(&device, &target, &source, &sampler, &targetView, 0, 0, 0, 0);
//   EXPECT_EQ(device.CallsSince(frameStart), (std::vector<std::string>{...}));
//
// THE CALL LOG has one line per call, in call order:
//   Method(arg, arg)            a device method
//   Method(arg) -> result       one that returns something: the HRESULT or
//                               number it returned; a creation that succeeded
//                               shows the new object's name instead of S_OK
//   name.Method(arg)            a method of a fake that logs to this device
// AddRef and Release are counted, never logged. Arguments appear in d3d10.h's
// order; out-only arguments are left out, an in/out count shows its value on
// entry. Values print as:
//   integers  decimal: 0, 4294967295, -1
//   floats    %.9g, so distinct values print differently (0.5, 1e+10), and
//             -0, inf, -inf, nan(0x7FC00000) (with its bit pattern)
//   objects   the name: Buffer#1, target; null; "Buffer#1 (released)" once
//             its count is zero or below; unknown@0x... for a pointer that is
//             no live fake
//   enums     d3d10.h's name: DXGI_FORMAT_R16_UINT; else DXGI_FORMAT(99)
//   flags     names joined by |: D3D10_BIND_VERTEX_BUFFER; 0 for none
//   arrays    [a, b] holding as many items as the count argument says; null
//   structs   {a, b, ...}, every field in declaration order; null
//   data      <N bytes>: N bytes the device read; <data> when it cannot know
//             the size; null
//   IIDs      IID_ID3D10Buffer, or {9B7E4C0F-342C-4106-A19F-4F2704F689F0}
//   handles   0x1234ABCD
// The descs of the creation methods this device does not implement, and of
// CheckCounter, print as {...} (or null).
// The lines of the calls the plug-in makes look like this (the long ones are
// wrapped here; in the log each is one line, single-spaced):
//   target.GetDesc()
//   CreateBuffer({80, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0},
//       {<80 bytes>, 0, 0}) -> Buffer#1
//   CreateBuffer({208, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0},
//       null) -> Buffer#3
//   CreateInputLayout([{POSITION, 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
//       D3D10_INPUT_PER_VERTEX_DATA, 0}, {TEXCOORD, 0, DXGI_FORMAT_R32G32_FLOAT,
//       0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0}], 2, <620 bytes>, 620)
//       -> InputLayout#1
//   CreateVertexShader(<620 bytes>, 620) -> VertexShader#1
//   CreatePixelShader(<412 bytes>, 412) -> E_OUTOFMEMORY
//   UpdateSubresource(Buffer#3, 0, null, <208 bytes>, 0, 0)
//   RSSetViewports(1, [{0, 0, 640, 480, 0, 1}])
//   ClearRenderTargetView(targetView, [0, 0, 0, 1])
//   IASetInputLayout(InputLayout#1)
//   IASetVertexBuffers(0, 1, [Buffer#1], [20], [0])
//   IASetIndexBuffer(Buffer#2, DXGI_FORMAT_R16_UINT, 0)
//   IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
//   VSSetShader(VertexShader#1)
//   VSSetConstantBuffers(0, 1, [Buffer#3])
//   PSSetShader(PixelShader#1)
//   PSSetShaderResources(0, 1, [source])
//   PSSetSamplers(0, 1, [sampler])
//   PSSetConstantBuffers(0, 1, [Buffer#3])
//   OMSetRenderTargets(1, [targetView], null)
//   DrawIndexed(6, 0, 0)
//
// CREATION. CreateBuffer, CreateInputLayout, CreateVertexShader and
// CreatePixelShader make objects named Buffer#N, InputLayout#N,
// VertexShader#N and PixelShader#N, N counting that kind's successes from 1.
// Every other creation method returns E_NOTIMPL. A creation call returns the
// first that applies of:
//   1. the HRESULT of a fault injected into it (FailCall, FailNext);
//   2. E_INVALIDARG, as a real device would, for: CreateBuffer with a null
//      desc, a ByteWidth of 0 or initial data whose pSysMem is null;
//      CreateInputLayout with null or zero-length byte code, a null element
//      array for a non-zero count or a null semantic name;
//      CreateVertexShader and CreatePixelShader with null or zero-length byte
//      code. Byte code is never validated beyond that;
//   3. S_FALSE for a null out-pointer (D3D10's "the arguments are valid");
//   4. S_OK, and the out-pointer holds the new object with a count of 1.
// A failing call creates nothing and writes null to its out-pointer, if any.
//
// OTHER METHODS. State setters and draws only log. Getters report an empty
// pipeline (null objects, zero counts and values, blend factor {1, 1, 1, 1},
// sample mask 0xFFFFFFFF), not what was set. GetDeviceRemovedReason and
// SetExceptionMode return S_OK; private data, CheckFormatSupport,
// CheckMultisampleQualityLevels, CheckCounter and OpenSharedResource return
// E_NOTIMPL with zero or null outputs.
//
// REFERENCES. Every object the device creates stays alive until the device is
// destroyed, so its final count can be read. The device's own count starts at
// 1 for the test's reference; a Release that would take it to 0 is an error.
#pragma once

#include <d3d10.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeObjects.h"

namespace vistrel_test {

using Bytes = std::vector<uint8_t>;

struct BufferCreation {
  D3D10_BUFFER_DESC desc;  // all zero when the desc pointer was null
  bool hasInitialData;     // the D3D10_SUBRESOURCE_DATA pointer was not null
  Bytes initialBytes;      // desc.ByteWidth bytes from pSysMem, if both exist
  UINT sysMemPitch;
  UINT sysMemSlicePitch;
  HRESULT result;
  std::string created;  // the new buffer's name; empty when the call failed
};

struct InputElement {
  std::string semanticName;  // empty when it was null
  UINT semanticIndex;
  DXGI_FORMAT format;
  UINT inputSlot;
  UINT alignedByteOffset;
  D3D10_INPUT_CLASSIFICATION inputSlotClass;
  UINT instanceDataStepRate;
};

struct InputLayoutCreation {
  std::vector<InputElement> elements;  // empty when the array was null
  UINT numElements;
  Bytes byteCode;
  SIZE_T byteCodeLength;
  HRESULT result;
  std::string created;
};

struct ShaderCreation {
  Bytes byteCode;  // empty when the pointer was null
  SIZE_T byteCodeLength;
  HRESULT result;
  std::string created;
};

struct Upload {
  std::string destination;  // as the log prints it
  UINT subresource;
  bool hasBox;
  D3D10_BOX box;  // all zero without a box
  // What the device read from pSrcData: for a buffer destination its
  // ByteWidth bytes, or box.right - box.left with a box; nothing for other
  // destinations or null data.
  Bytes bytes;
  UINT rowPitch;
  UINT depthPitch;
};

class RecordingDevice final : public ID3D10Device {
 public:
  RecordingDevice();
  ~RecordingDevice();
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  // The call log, and the lines from index `first` on.
  const std::vector<std::string>& Calls() const { return calls_; }
  std::vector<std::string> CallsSince(size_t first) const;
  // How many lines `method` has logged: "DrawIndexed", "target.GetDesc".
  unsigned CallCount(const std::string& method) const;

  // Every call of each creation method and every upload, in call order,
  // failed calls included.
  const std::vector<BufferCreation>& BufferCreations() const { return bufferCreations_; }
  const std::vector<InputLayoutCreation>& InputLayoutCreations() const {
    return inputLayoutCreations_;
  }
  const std::vector<ShaderCreation>& VertexShaderCreations() const {
    return vertexShaderCreations_;
  }
  const std::vector<ShaderCreation>& PixelShaderCreations() const { return pixelShaderCreations_; }
  const std::vector<Upload>& Uploads() const { return uploads_; }
  // The names of the objects created, in creation order.
  std::vector<std::string> Created() const;

  // Makes the `nth` call (from 1, counted since the device was made) of the
  // creation method `method` return `hr`. Throws std::invalid_argument for a
  // name that is no creation method of ID3D10Device, or an `nth` of 0.
  void FailCall(const std::string& method, unsigned nth, HRESULT hr);
  // Makes the next call of `method` return `hr`.
  void FailNext(const std::string& method, HRESULT hr);
  // The faults that have not happened yet, e.g. "CreateBuffer #3 -> E_OUTOFMEMORY".
  std::vector<std::string> UnfiredFaults() const;

  // The device's own reference count: 1 while nobody holds a reference but
  // the test.
  LONG RefCount() const { return refCount_; }
  // The count of the object the device created as `name`; throws
  // std::out_of_range for any other name.
  LONG RefCount(const std::string& name) const;
  // Whether every object the device created has a count of exactly zero.
  bool AllReleased() const;
  // The names of the created objects whose count is not zero.
  std::vector<std::string> Outstanding() const;
  // The same names with their counts.
  std::vector<std::pair<std::string, LONG>> OutstandingCounts() const;
  // Reference-counting faults, e.g. "Buffer#1: Release() with reference count 0".
  const std::vector<std::string>& Errors() const { return errors_; }

  // IUnknown: answers IUnknown and ID3D10Device.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ID3D10Device, in d3d10.h's order.
  void STDMETHODCALLTYPE VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D10Buffer* const* ppConstantBuffers) override;
  void STDMETHODCALLTYPE
  PSSetShaderResources(UINT StartSlot, UINT NumViews,
                       ID3D10ShaderResourceView* const* ppShaderResourceViews) override;
  void STDMETHODCALLTYPE PSSetShader(ID3D10PixelShader* pPixelShader) override;
  void STDMETHODCALLTYPE PSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                       ID3D10SamplerState* const* ppSamplers) override;
  void STDMETHODCALLTYPE VSSetShader(ID3D10VertexShader* pVertexShader) override;
  void STDMETHODCALLTYPE DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                     INT BaseVertexLocation) override;
  void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) override;
  void STDMETHODCALLTYPE PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D10Buffer* const* ppConstantBuffers) override;
  void STDMETHODCALLTYPE IASetInputLayout(ID3D10InputLayout* pInputLayout) override;
  void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                            ID3D10Buffer* const* ppVertexBuffers,
                                            const UINT* pStrides, const UINT* pOffsets) override;
  void STDMETHODCALLTYPE IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                          UINT Offset) override;
  void STDMETHODCALLTYPE DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount,
                                              UINT StartIndexLocation, INT BaseVertexLocation,
                                              UINT StartInstanceLocation) override;
  void STDMETHODCALLTYPE DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount,
                                       UINT StartVertexLocation,
                                       UINT StartInstanceLocation) override;
  void STDMETHODCALLTYPE GSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D10Buffer* const* ppConstantBuffers) override;
  void STDMETHODCALLTYPE GSSetShader(ID3D10GeometryShader* pShader) override;
  void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) override;
  void STDMETHODCALLTYPE
  VSSetShaderResources(UINT StartSlot, UINT NumViews,
                       ID3D10ShaderResourceView* const* ppShaderResourceViews) override;
  void STDMETHODCALLTYPE VSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                       ID3D10SamplerState* const* ppSamplers) override;
  void STDMETHODCALLTYPE SetPredication(ID3D10Predicate* pPredicate,
                                        WINBOOL PredicateValue) override;
  void STDMETHODCALLTYPE
  GSSetShaderResources(UINT StartSlot, UINT NumViews,
                       ID3D10ShaderResourceView* const* ppShaderResourceViews) override;
  void STDMETHODCALLTYPE GSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                       ID3D10SamplerState* const* ppSamplers) override;
  void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews,
                                            ID3D10RenderTargetView* const* ppRenderTargetViews,
                                            ID3D10DepthStencilView* pDepthStencilView) override;
  void STDMETHODCALLTYPE OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4],
                                         UINT SampleMask) override;
  void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D10DepthStencilState* pDepthStencilState,
                                                UINT StencilRef) override;
  void STDMETHODCALLTYPE SOSetTargets(UINT NumBuffers, ID3D10Buffer* const* ppSOTargets,
                                      const UINT* pOffsets) override;
  void STDMETHODCALLTYPE DrawAuto() override;
  void STDMETHODCALLTYPE RSSetState(ID3D10RasterizerState* pRasterizerState) override;
  void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports,
                                        const D3D10_VIEWPORT* pViewports) override;
  void STDMETHODCALLTYPE RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) override;
  void STDMETHODCALLTYPE CopySubresourceRegion(ID3D10Resource* pDstResource, UINT DstSubresource,
                                               UINT DstX, UINT DstY, UINT DstZ,
                                               ID3D10Resource* pSrcResource, UINT SrcSubresource,
                                               const D3D10_BOX* pSrcBox) override;
  void STDMETHODCALLTYPE CopyResource(ID3D10Resource* pDstResource,
                                      ID3D10Resource* pSrcResource) override;
  void STDMETHODCALLTYPE UpdateSubresource(ID3D10Resource* pDstResource, UINT DstSubresource,
                                           const D3D10_BOX* pDstBox, const void* pSrcData,
                                           UINT SrcRowPitch, UINT SrcDepthPitch) override;
  void STDMETHODCALLTYPE ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView,
                                               const FLOAT ColorRGBA[4]) override;
  void STDMETHODCALLTYPE ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView,
                                               UINT ClearFlags, FLOAT Depth,
                                               UINT8 Stencil) override;
  void STDMETHODCALLTYPE GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) override;
  void STDMETHODCALLTYPE ResolveSubresource(ID3D10Resource* pDstResource, UINT DstSubresource,
                                            ID3D10Resource* pSrcResource, UINT SrcSubresource,
                                            DXGI_FORMAT Format) override;
  void STDMETHODCALLTYPE VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D10Buffer** ppConstantBuffers) override;
  void STDMETHODCALLTYPE PSGetShaderResources(
      UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) override;
  void STDMETHODCALLTYPE PSGetShader(ID3D10PixelShader** ppPixelShader) override;
  void STDMETHODCALLTYPE PSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                       ID3D10SamplerState** ppSamplers) override;
  void STDMETHODCALLTYPE VSGetShader(ID3D10VertexShader** ppVertexShader) override;
  void STDMETHODCALLTYPE PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D10Buffer** ppConstantBuffers) override;
  void STDMETHODCALLTYPE IAGetInputLayout(ID3D10InputLayout** ppInputLayout) override;
  void STDMETHODCALLTYPE IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                            ID3D10Buffer** ppVertexBuffers, UINT* pStrides,
                                            UINT* pOffsets) override;
  void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D10Buffer** pIndexBuffer, DXGI_FORMAT* Format,
                                          UINT* Offset) override;
  void STDMETHODCALLTYPE GSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D10Buffer** ppConstantBuffers) override;
  void STDMETHODCALLTYPE GSGetShader(ID3D10GeometryShader** ppGeometryShader) override;
  void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY* pTopology) override;
  void STDMETHODCALLTYPE VSGetShaderResources(
      UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) override;
  void STDMETHODCALLTYPE VSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                       ID3D10SamplerState** ppSamplers) override;
  void STDMETHODCALLTYPE GetPredication(ID3D10Predicate** ppPredicate,
                                        WINBOOL* pPredicateValue) override;
  void STDMETHODCALLTYPE GSGetShaderResources(
      UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) override;
  void STDMETHODCALLTYPE GSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                       ID3D10SamplerState** ppSamplers) override;
  void STDMETHODCALLTYPE OMGetRenderTargets(UINT NumViews,
                                            ID3D10RenderTargetView** ppRenderTargetViews,
                                            ID3D10DepthStencilView** ppDepthStencilView) override;
  void STDMETHODCALLTYPE OMGetBlendState(ID3D10BlendState** ppBlendState, FLOAT BlendFactor[4],
                                         UINT* pSampleMask) override;
  void STDMETHODCALLTYPE OMGetDepthStencilState(ID3D10DepthStencilState** ppDepthStencilState,
                                                UINT* pStencilRef) override;
  void STDMETHODCALLTYPE SOGetTargets(UINT NumBuffers, ID3D10Buffer** ppSOTargets,
                                      UINT* pOffsets) override;
  void STDMETHODCALLTYPE RSGetState(ID3D10RasterizerState** ppRasterizerState) override;
  void STDMETHODCALLTYPE RSGetViewports(UINT* NumViewports, D3D10_VIEWPORT* pViewports) override;
  void STDMETHODCALLTYPE RSGetScissorRects(UINT* NumRects, D3D10_RECT* pRects) override;
  HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override;
  HRESULT STDMETHODCALLTYPE SetExceptionMode(UINT RaiseFlags) override;
  UINT STDMETHODCALLTYPE GetExceptionMode() override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override;
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override;
  void STDMETHODCALLTYPE ClearState() override;
  void STDMETHODCALLTYPE Flush() override;
  HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D10_BUFFER_DESC* pDesc,
                                         const D3D10_SUBRESOURCE_DATA* pInitialData,
                                         ID3D10Buffer** ppBuffer) override;
  HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D10_TEXTURE1D_DESC* pDesc,
                                            const D3D10_SUBRESOURCE_DATA* pInitialData,
                                            ID3D10Texture1D** ppTexture1D) override;
  HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                            const D3D10_SUBRESOURCE_DATA* pInitialData,
                                            ID3D10Texture2D** ppTexture2D) override;
  HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D10_TEXTURE3D_DESC* pDesc,
                                            const D3D10_SUBRESOURCE_DATA* pInitialData,
                                            ID3D10Texture3D** ppTexture3D) override;
  HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D10Resource* pResource,
                                                     const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                     ID3D10ShaderResourceView** ppSRView) override;
  HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D10Resource* pResource,
                                                   const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                                   ID3D10RenderTargetView** ppRTView) override;
  HRESULT STDMETHODCALLTYPE
  CreateDepthStencilView(ID3D10Resource* pResource, const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                         ID3D10DepthStencilView** ppDepthStencilView) override;
  HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs,
                                              UINT NumElements,
                                              const void* pShaderBytecodeWithInputSignature,
                                              SIZE_T BytecodeLength,
                                              ID3D10InputLayout** ppInputLayout) override;
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                               ID3D10VertexShader** ppVertexShader) override;
  HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                 ID3D10GeometryShader** ppGeometryShader) override;
  HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(
      const void* pShaderBytecode, SIZE_T BytecodeLength,
      const D3D10_SO_DECLARATION_ENTRY* pSODeclaration, UINT NumEntries, UINT OutputStreamStride,
      ID3D10GeometryShader** ppGeometryShader) override;
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                              ID3D10PixelShader** ppPixelShader) override;
  HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc,
                                             ID3D10BlendState** ppBlendState) override;
  HRESULT STDMETHODCALLTYPE
  CreateDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* pDepthStencilDesc,
                          ID3D10DepthStencilState** ppDepthStencilState) override;
  HRESULT STDMETHODCALLTYPE
  CreateRasterizerState(const D3D10_RASTERIZER_DESC* pRasterizerDesc,
                        ID3D10RasterizerState** ppRasterizerState) override;
  HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D10_SAMPLER_DESC* pSamplerDesc,
                                               ID3D10SamplerState** ppSamplerState) override;
  HRESULT STDMETHODCALLTYPE CreateQuery(const D3D10_QUERY_DESC* pQueryDesc,
                                        ID3D10Query** ppQuery) override;
  HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D10_QUERY_DESC* pPredicateDesc,
                                            ID3D10Predicate** ppPredicate) override;
  HRESULT STDMETHODCALLTYPE CreateCounter(const D3D10_COUNTER_DESC* pCounterDesc,
                                          ID3D10Counter** ppCounter) override;
  HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT Format, UINT* pFormatSupport) override;
  HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT Format, UINT SampleCount,
                                                          UINT* pNumQualityLevels) override;
  void STDMETHODCALLTYPE CheckCounterInfo(D3D10_COUNTER_INFO* pCounterInfo) override;
  HRESULT STDMETHODCALLTYPE CheckCounter(const D3D10_COUNTER_DESC* pDesc, D3D10_COUNTER_TYPE* pType,
                                         UINT* pActiveCounters, char* name, UINT* pNameLength,
                                         char* units, UINT* pUnitsLength, char* description,
                                         UINT* pDescriptionLength) override;
  UINT STDMETHODCALLTYPE GetCreationFlags() override;
  HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE hResource, REFIID ReturnedInterface,
                                               void** ppResource) override;
  void STDMETHODCALLTYPE SetTextFilterSize(UINT Width, UINT Height) override;
  void STDMETHODCALLTYPE GetTextFilterSize(UINT* pWidth, UINT* pHeight) override;

 private:
  friend class FakeObject;

  struct Fault {
    std::string method;
    unsigned nth;
    HRESULT hr;
    bool fired;
  };

  void Record(const std::string& method, const std::string& args, const std::string& result = "");
  void RecordError(const std::string& error);
  // The HRESULT a fault gives the creation call of `method` now being made,
  // or S_OK.
  HRESULT InjectedResult(const char* method);
  // Ends a creation call, `hr` being S_OK when its checks passed: makes a
  // `Fake` named "<kind>#N" from `args` and this device, or writes null.
  template <class Fake, class Interface, class... Args>
  HRESULT Finish(HRESULT hr, const char* kind, Interface** out, std::string& created,
                 const Args&... args);
  // A creation method this device does not implement.
  template <class Interface>
  HRESULT RefuseCreation(const char* method, const std::string& args, Interface** out);
  template <class Fake, class Interface>
  HRESULT CreateShader(const char* method, const char* kind, const void* byteCode, SIZE_T length,
                       Interface** out, std::vector<ShaderCreation>& captures);

  LONG refCount_ = 1;
  UINT exceptionMode_ = 0;
  std::vector<std::string> calls_;
  std::map<std::string, unsigned> callCounts_;
  std::vector<BufferCreation> bufferCreations_;
  std::vector<InputLayoutCreation> inputLayoutCreations_;
  std::vector<ShaderCreation> vertexShaderCreations_;
  std::vector<ShaderCreation> pixelShaderCreations_;
  std::vector<Upload> uploads_;
  std::vector<std::unique_ptr<FakeObject>> created_;
  std::map<std::string, unsigned> createdPerKind_;
  std::vector<Fault> faults_;
  std::vector<std::string> errors_;
};

}  // namespace vistrel_test
