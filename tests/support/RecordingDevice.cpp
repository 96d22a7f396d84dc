#include "RecordingDevice.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "LogFormat.h"

namespace vistrel_test {
namespace {

// The names FailCall accepts. They must equal the strings that the methods below pass to
// InjectedResult: a name missing here could not be made to fail, and one listed without such a
// call would give a fault that does not fire. OpenSharedResource and the Check methods are left
// out because they do not ask for injected results.
const char* const kCreationMethods[] = {
    "CreateBuffer",
    "CreateTexture1D",
    "CreateTexture2D",
    "CreateTexture3D",
    "CreateShaderResourceView",
    "CreateRenderTargetView",
    "CreateDepthStencilView",
    "CreateInputLayout",
    "CreateVertexShader",
    "CreateGeometryShader",
    "CreateGeometryShaderWithStreamOutput",
    "CreatePixelShader",
    "CreateBlendState",
    "CreateDepthStencilState",
    "CreateRasterizerState",
    "CreateSamplerState",
    "CreateQuery",
    "CreatePredicate",
    "CreateCounter",
};

// Takes a snapshot, so a capture stays valid after the caller frees or reuses its memory. Null
// data gives an empty result whatever the size; otherwise `size` bytes must be readable.
Bytes CopyBytes(const void* data, size_t size) {
  if (!data) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return Bytes(bytes, bytes + size);
}

// A struct the log does not spell out.
std::string Opaque(const void* desc) { return desc ? "{...}" : "null"; }

// Prints the low 32 bits, which are the significant part of a Windows handle, always as eight
// digits.
std::string Handle(HANDLE handle) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08lX",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)));
  return text;
}

// A successful creation is logged by the new object's name, e.g. "Buffer#1", which ties the call
// to later lines that use the object. Anything else shows the HRESULT, including S_FALSE, where no
// object was made.
std::string Result(HRESULT hr, const std::string& created) {
  return hr == S_OK && !created.empty() ? created : FormatHresult(hr);
}

// T() is null for pointers, zero for numbers and the zero value for enums and structs. Optional
// outputs may be null and are then skipped.
template <class T>
void Clear(T* item) {
  if (item) *item = T();
}

// The array form, for getters that take a slot count; the array must have room for `count` items.
template <class T>
void Clear(T* items, UINT count) {
  if (items) std::fill(items, items + count, T());
}

}  // namespace

RecordingDevice::RecordingDevice() = default;
// The fakes in created_ are destroyed with the device, so interface pointers obtained from it must
// not be used afterwards, even if they were not released.
RecordingDevice::~RecordingDevice() = default;

// Meant for a position noted earlier in the log. The clamp keeps the start iterator valid: with 4
// calls logged, first = 10 gives an empty list. The result is a copy, so later calls do not change
// it.
std::vector<std::string> RecordingDevice::CallsSince(size_t first) const {
  return std::vector<std::string>(calls_.begin() + std::min(first, calls_.size()), calls_.end());
}

// Counts calls that have been logged, which excludes one still in progress; InjectedResult relies
// on that. An unknown or misspelled name gives 0 and not an error.
unsigned RecordingDevice::CallCount(const std::string& method) const {
  auto found = callCounts_.find(method);
  return found == callCounts_.end() ? 0 : found->second;
}

// Lists names in order of creation. Fakes that were released are still listed, since a release
// does not take them out of created_.
std::vector<std::string> RecordingDevice::Created() const {
  std::vector<std::string> names;
  for (const auto& object : created_) names.push_back(object->Name());
  return names;
}

// Registers a fault without touching the device's other state. The ordinal refers to the count of
// logged calls of that method, not to the moment of registration: if two CreateBuffer calls are
// already logged, nth = 2 no longer matches and the fault stays in UnfiredFaults. Bad arguments
// throw at once, as a fault that can't fire would let a test pass without testing anything.
void RecordingDevice::FailCall(const std::string& method, unsigned nth, HRESULT hr) {
  if (std::find(std::begin(kCreationMethods), std::end(kCreationMethods), method) ==
      std::end(kCreationMethods))
    throw std::invalid_argument("FailCall: " + method + " is no creation method of ID3D10Device");
  if (nth == 0) throw std::invalid_argument("FailCall: calls are counted from 1");
  // S_FALSE is refused along with S_OK, since SUCCEEDED accepts both.
  if (SUCCEEDED(hr))
    throw std::invalid_argument("FailCall: " + FormatHresult(hr) + " is no failure");
  faults_.push_back({method, nth, hr, false});
}

// With 3 calls logged, this registers the fault for call 4. Calling it twice in a row does not
// fail two calls: both faults get the same ordinal, the first one fires, and the second stays
// pending. Use FailCall with increasing ordinals for that.
void RecordingDevice::FailNext(const std::string& method, HRESULT hr) {
  FailCall(method, CallCount(method) + 1, hr);
}

// Lets a test check that the failures it planned did happen. An entry reads like "CreateBuffer #2
// -> E_FAIL".
std::vector<std::string> RecordingDevice::UnfiredFaults() const {
  std::vector<std::string> pending;
  for (const Fault& fault : faults_)
    if (!fault.fired)
      pending.push_back(fault.method + " #" + std::to_string(fault.nth) + " -> " +
                        FormatHresult(fault.hr));
  return pending;
}

// Takes the logged name, e.g. "VertexShader#1". An unknown name throws instead of returning 0,
// which would look like a released object.
LONG RecordingDevice::RefCount(const std::string& name) const {
  for (const auto& object : created_)
    if (object->Name() == name) return object->RefCount();
  throw std::out_of_range("RefCount: the device created no " + name);
}

bool RecordingDevice::AllReleased() const { return Outstanding().empty(); }

// Compares with zero and not with "greater than zero", so a count that went negative would be
// listed as well. A device that has created nothing has nothing outstanding, and AllReleased is
// then true.
std::vector<std::string> RecordingDevice::Outstanding() const {
  std::vector<std::string> names;
  for (const auto& object : created_)
    if (object->RefCount() != 0) names.push_back(object->Name());
  return names;
}

std::vector<std::pair<std::string, LONG>> RecordingDevice::OutstandingCounts() const {
  std::vector<std::pair<std::string, LONG>> counts;
  for (const auto& object : created_)
    if (object->RefCount() != 0) counts.emplace_back(object->Name(), object->RefCount());
  return counts;
}

// Builds lines such as "Draw(3, 0)" or "SetExceptionMode(1) -> S_OK"; an empty result stands for a
// method without a return value. The log and the count are updated together, which keeps CallCount
// in step with the lines.
void RecordingDevice::Record(const std::string& method, const std::string& args,
                             const std::string& result) {
  calls_.push_back(method + "(" + args + ")" + (result.empty() ? "" : " -> " + result));
  ++callCounts_[method];
}

// Errors are kept apart from the calls, so they do not shift positions in the log.
void RecordingDevice::RecordError(const std::string& error) { errors_.push_back(error); }

// Gives the failure planned for the current call, or S_OK when there is none. Call it exactly once
// per creation call and before Record: afterwards the count would already include this call, and
// the fault for the next one would fire too early.
HRESULT RecordingDevice::InjectedResult(const char* method) {
  const unsigned nth = CallCount(method) + 1;  // this call is logged when it ends
  for (Fault& fault : faults_) {
    if (fault.fired || fault.method != method || fault.nth != nth) continue;
    // A fired fault stays in the list but is skipped from now on, and UnfiredFaults no longer
    // reports it.
    fault.fired = true;
    return fault.hr;
  }
  return S_OK;
}

// The common end of the creations that can succeed. `hr` carries the outcome of fault injection
// and argument checks; only S_OK makes an object. `created` receives the name, and stays as the
// caller set it when nothing is made. The extra arguments go to the fake's constructor between the
// name and the device.
template <class Fake, class Interface, class... Args>
HRESULT RecordingDevice::Finish(HRESULT hr, const char* kind, Interface** out, std::string& created,
                                const Args&... args) {
  // Direct3D 10 lets a caller pass no out-pointer to have the arguments checked only, and answers
  // S_FALSE. An earlier failure keeps its own code.
  if (hr == S_OK && !out) hr = S_FALSE;
  if (hr != S_OK) {
    if (out) *out = nullptr;
    return hr;
  }
  // Each kind is numbered from 1 on its own: two buffers and a shader become "Buffer#1",
  // "Buffer#2" and "VertexShader#1". The number is taken only after the early return, so failed
  // calls leave no gaps.
  created = std::string(kind) + "#" + std::to_string(++createdPerKind_[kind]);
  auto object = std::make_unique<Fake>(created, args..., this);
  *out = object.get();
  // The device keeps ownership, and the caller has only the raw pointer. Moving the unique_ptr
  // does not move the object, so the address already handed out stays valid.
  created_.push_back(std::move(object));
  return S_OK;
}

// Ends the creation methods that have no fake behind them. They fail even without a fault, with
// E_NOTIMPL; an injected result replaces that code, so a test can still choose, say, E_OUTOFMEMORY
// for CreateSamplerState.
template <class Interface>
HRESULT RecordingDevice::RefuseCreation(const char* method, const std::string& args,
                                        Interface** out) {
  HRESULT hr = InjectedResult(method);
  if (hr == S_OK) hr = E_NOTIMPL;
  if (out) *out = nullptr;
  Record(method, args, FormatHresult(hr));
  return hr;
}

// Serves vertex and pixel shaders, which differ only in names, fake type and capture list. The
// byte code is copied but not parsed, so any non-empty data is accepted as a shader.
template <class Fake, class Interface>
HRESULT RecordingDevice::CreateShader(const char* method, const char* kind, const void* byteCode,
                                      SIZE_T length, Interface** out,
                                      std::vector<ShaderCreation>& captures) {
  // Keeps the length as passed next to the copied bytes: null byte code with length 16 gives an
  // empty copy but still records 16.
  ShaderCreation capture{CopyBytes(byteCode, length), length, S_OK, ""};
  HRESULT hr = InjectedResult(method);
  // The injected failure comes first, so a planned code is returned even when the arguments are
  // bad as well.
  if (hr == S_OK && (!byteCode || length == 0)) hr = E_INVALIDARG;
  capture.result = Finish<Fake>(hr, kind, out, capture.created);
  // Refused calls are captured too, with their result and an empty name, so the captures line up
  // with the logged calls. A success is logged like "CreateVertexShader(<512 bytes>, 512) ->
  // VertexShader#1".
  captures.push_back(capture);
  Record(method, Args(FormatBytes(byteCode, length), length),
         Result(capture.result, capture.created));
  return capture.result;
}

// Logged before the check for a null out-pointer, so the E_POINTER case appears in the log too. A
// successful query takes a reference that the caller has to release.
HRESULT RecordingDevice::QueryInterface(REFIID iid, void** out) {
  const bool implemented = iid == __uuidof(IUnknown) || iid == __uuidof(ID3D10Device);
  const HRESULT hr = !out ? E_POINTER : implemented ? S_OK : E_NOINTERFACE;
  Record("QueryInterface", FormatIid(iid), FormatHresult(hr));
  if (!out) return hr;
  *out = implemented ? static_cast<ID3D10Device*>(this) : nullptr;
  if (implemented) AddRef();
  return hr;
}

ULONG RecordingDevice::AddRef() { return static_cast<ULONG>(++refCount_); }

// The object is not deleted at zero, as the test owns it. At count 1 the release is reported in
// errors_, the count drops to 0 and 0 is returned; one more release is reported again and takes
// the count to -1, still returning 0. The count is allowed to go negative so that the message
// shows how far the balance is off.
ULONG RecordingDevice::Release() {
  if (refCount_ <= 1)
    RecordError("device: Release() with reference count " + std::to_string(refCount_) +
                ", which takes the test's own reference");
  --refCount_;
  return refCount_ > 0 ? static_cast<ULONG>(refCount_) : 0;
}

// The slot setters log start, count and the array's items, e.g. "VSSetConstantBuffers(0, 1,
// [Buffer#1])". The array must hold as many items as the count says, because List reads them all;
// a null array prints as "null". No reference is taken on the objects.
void RecordingDevice::VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D10Buffer* const* ppConstantBuffers) {
  Record("VSSetConstantBuffers", Args(StartSlot, NumBuffers, List(ppConstantBuffers, NumBuffers)));
}

void RecordingDevice::PSSetShaderResources(UINT StartSlot, UINT NumViews,
                                           ID3D10ShaderResourceView* const* ppShaderResourceViews) {
  Record("PSSetShaderResources", Args(StartSlot, NumViews, List(ppShaderResourceViews, NumViews)));
}

// The shader is logged but not remembered, so PSGetShader gives null even after this call. Tests
// check bindings through the log.
void RecordingDevice::PSSetShader(ID3D10PixelShader* pPixelShader) {
  Record("PSSetShader", Args(pPixelShader));
}

void RecordingDevice::PSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                    ID3D10SamplerState* const* ppSamplers) {
  Record("PSSetSamplers", Args(StartSlot, NumSamplers, List(ppSamplers, NumSamplers)));
}

void RecordingDevice::VSSetShader(ID3D10VertexShader* pVertexShader) {
  Record("VSSetShader", Args(pVertexShader));
}

// BaseVertexLocation is signed and goes to the INT overload of Arg, so a negative base prints with
// its sign.
void RecordingDevice::DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                  INT BaseVertexLocation) {
  Record("DrawIndexed", Args(IndexCount, StartIndexLocation, BaseVertexLocation));
}

void RecordingDevice::Draw(UINT VertexCount, UINT StartVertexLocation) {
  Record("Draw", Args(VertexCount, StartVertexLocation));
}

void RecordingDevice::PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D10Buffer* const* ppConstantBuffers) {
  Record("PSSetConstantBuffers", Args(StartSlot, NumBuffers, List(ppConstantBuffers, NumBuffers)));
}

void RecordingDevice::IASetInputLayout(ID3D10InputLayout* pInputLayout) {
  Record("IASetInputLayout", Args(pInputLayout));
}

// Three parallel arrays share one count, and each is printed as a list of its own:
// "IASetVertexBuffers(0, 1, [Buffer#1], [20], [0])". Any of the three may be null and prints as
// "null".
void RecordingDevice::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                         ID3D10Buffer* const* ppVertexBuffers, const UINT* pStrides,
                                         const UINT* pOffsets) {
  Record("IASetVertexBuffers", Args(StartSlot, NumBuffers, List(ppVertexBuffers, NumBuffers),
                                    List(pStrides, NumBuffers), List(pOffsets, NumBuffers)));
}

// Logs the index format by name, e.g. "IASetIndexBuffer(Buffer#2, DXGI_FORMAT_R16_UINT, 0)", which
// makes a mismatch between 16-bit and 32-bit indices easy to see.
void RecordingDevice::IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                       UINT Offset) {
  Record("IASetIndexBuffer", Args(pIndexBuffer, Format, Offset));
}

void RecordingDevice::DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount,
                                           UINT StartIndexLocation, INT BaseVertexLocation,
                                           UINT StartInstanceLocation) {
  Record("DrawIndexedInstanced", Args(IndexCountPerInstance, InstanceCount, StartIndexLocation,
                                      BaseVertexLocation, StartInstanceLocation));
}

// Both instance parameters are logged even when they have no effect, as with one instance starting
// at 0; expected lines in tests must spell out all four numbers.
void RecordingDevice::DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount,
                                    UINT StartVertexLocation, UINT StartInstanceLocation) {
  Record("DrawInstanced",
         Args(VertexCountPerInstance, InstanceCount, StartVertexLocation, StartInstanceLocation));
}

void RecordingDevice::GSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D10Buffer* const* ppConstantBuffers) {
  Record("GSSetConstantBuffers", Args(StartSlot, NumBuffers, List(ppConstantBuffers, NumBuffers)));
}

void RecordingDevice::GSSetShader(ID3D10GeometryShader* pShader) {
  Record("GSSetShader", Args(pShader));
}

void RecordingDevice::IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) {
  Record("IASetPrimitiveTopology", Args(Topology));
}

void RecordingDevice::VSSetShaderResources(UINT StartSlot, UINT NumViews,
                                           ID3D10ShaderResourceView* const* ppShaderResourceViews) {
  Record("VSSetShaderResources", Args(StartSlot, NumViews, List(ppShaderResourceViews, NumViews)));
}

void RecordingDevice::VSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                    ID3D10SamplerState* const* ppSamplers) {
  Record("VSSetSamplers", Args(StartSlot, NumSamplers, List(ppSamplers, NumSamplers)));
}

// WINBOOL is an int, so the value prints as a number, 1 or 0.
void RecordingDevice::SetPredication(ID3D10Predicate* pPredicate, WINBOOL PredicateValue) {
  Record("SetPredication", Args(pPredicate, PredicateValue));
}

void RecordingDevice::GSSetShaderResources(UINT StartSlot, UINT NumViews,
                                           ID3D10ShaderResourceView* const* ppShaderResourceViews) {
  Record("GSSetShaderResources", Args(StartSlot, NumViews, List(ppShaderResourceViews, NumViews)));
}

void RecordingDevice::GSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                    ID3D10SamplerState* const* ppSamplers) {
  Record("GSSetSamplers", Args(StartSlot, NumSamplers, List(ppSamplers, NumSamplers)));
}

// The depth view is a single pointer after the list and not part of it, so NumViews counts the
// render targets only.
void RecordingDevice::OMSetRenderTargets(UINT NumViews,
                                         ID3D10RenderTargetView* const* ppRenderTargetViews,
                                         ID3D10DepthStencilView* pDepthStencilView) {
  Record("OMSetRenderTargets",
         Args(NumViews, List(ppRenderTargetViews, NumViews), pDepthStencilView));
}

// The array parameter is really a pointer, so the length 4 is given by hand. A null factor is
// legal in Direct3D 10 and prints as "null".
void RecordingDevice::OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4],
                                      UINT SampleMask) {
  Record("OMSetBlendState", Args(pBlendState, List(BlendFactor, 4), SampleMask));
}

void RecordingDevice::OMSetDepthStencilState(ID3D10DepthStencilState* pDepthStencilState,
                                             UINT StencilRef) {
  Record("OMSetDepthStencilState", Args(pDepthStencilState, StencilRef));
}

void RecordingDevice::SOSetTargets(UINT NumBuffers, ID3D10Buffer* const* ppSOTargets,
                                   const UINT* pOffsets) {
  Record("SOSetTargets",
         Args(NumBuffers, List(ppSOTargets, NumBuffers), List(pOffsets, NumBuffers)));
}

void RecordingDevice::DrawAuto() { Record("DrawAuto", ""); }

void RecordingDevice::RSSetState(ID3D10RasterizerState* pRasterizerState) {
  Record("RSSetState", Args(pRasterizerState));
}

// Viewports print as nested braces, e.g. "RSSetViewports(1, [{0, 0, 640, 480, 0, 1}])".
// RSGetViewports does not return them later.
void RecordingDevice::RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) {
  Record("RSSetViewports", Args(NumViewports, List(pViewports, NumViewports)));
}

void RecordingDevice::RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) {
  Record("RSSetScissorRects", Args(NumRects, List(pRects, NumRects)));
}

// A null source box, which means the whole subresource, prints as "null". No data is copied
// between the fakes.
void RecordingDevice::CopySubresourceRegion(ID3D10Resource* pDstResource, UINT DstSubresource,
                                            UINT DstX, UINT DstY, UINT DstZ,
                                            ID3D10Resource* pSrcResource, UINT SrcSubresource,
                                            const D3D10_BOX* pSrcBox) {
  Record("CopySubresourceRegion", Args(pDstResource, DstSubresource, DstX, DstY, DstZ, pSrcResource,
                                       SrcSubresource, Ptr(pSrcBox)));
}

void RecordingDevice::CopyResource(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) {
  Record("CopyResource", Args(pDstResource, pSrcResource));
}

// Logs the update and also keeps its bytes as an Upload, so tests can look at constant or vertex
// data. The size is not an argument of the call: for a fake buffer it follows from the description
// or the box, and for other destinations it is unknown, so the log says "<data>" and no bytes are
// kept.
void RecordingDevice::UpdateSubresource(ID3D10Resource* pDstResource, UINT DstSubresource,
                                        const D3D10_BOX* pDstBox, const void* pSrcData,
                                        UINT SrcRowPitch, UINT SrcDepthPitch) {
  // An absent box is stored as an all-zero one; the flag before it tells the two apart.
  Upload upload{NameOf(pDstResource),
                DstSubresource,
                pDstBox != nullptr,
                pDstBox ? *pDstBox : D3D10_BOX(),
                {},
                SrcRowPitch,
                SrcDepthPitch};
  std::string data = pSrcData ? "<data>" : "null";
  // Gives null when the destination is not one of the known fakes or is a fake of another type.
  const auto* buffer = dynamic_cast<const FakeBuffer*>(FindFake(pDstResource));
  if (buffer && pSrcData) {
    // Without a box the whole buffer is written; with one, its width in bytes. A box from 16 to 48
    // gives 32. The fields are unsigned, so a reversed box would wrap: 16 - 48 would become
    // 4294967264, and the copy would run far past the source. Such a box, like an empty one, gives
    // 0.
    const UINT size = !pDstBox                         ? buffer->Desc().ByteWidth
                      : pDstBox->right > pDstBox->left ? pDstBox->right - pDstBox->left
                                                       : 0;
    // The source pointer belongs to the first byte inside the box, not to the start of the buffer,
    // so the copy does not add the box's left edge.
    upload.bytes = CopyBytes(pSrcData, size);
    data = FormatBytes(pSrcData, size);
  }
  // Updates with null data are kept as well, with empty bytes, so uploads_ has an entry for each
  // logged UpdateSubresource.
  uploads_.push_back(upload);
  Record("UpdateSubresource",
         Args(pDstResource, DstSubresource, Ptr(pDstBox), data, SrcRowPitch, SrcDepthPitch));
}

void RecordingDevice::ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView,
                                            const FLOAT ColorRGBA[4]) {
  Record("ClearRenderTargetView", Args(pRenderTargetView, List(ColorRGBA, 4)));
}

// Stencil is widened to UINT so that it prints as a number through the same overload as the flags.
void RecordingDevice::ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView,
                                            UINT ClearFlags, FLOAT Depth, UINT8 Stencil) {
  Record("ClearDepthStencilView", Args(pDepthStencilView, ClearFlags, Depth, UINT(Stencil)));
}

void RecordingDevice::GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) {
  Record("GenerateMips", Args(pShaderResourceView));
}

void RecordingDevice::ResolveSubresource(ID3D10Resource* pDstResource, UINT DstSubresource,
                                         ID3D10Resource* pSrcResource, UINT SrcSubresource,
                                         DXGI_FORMAT Format) {
  Record("ResolveSubresource",
         Args(pDstResource, DstSubresource, pSrcResource, SrcSubresource, Format));
}

// As for the other slot getters, the log shows only the inputs, and the outputs are set to null
// because nothing is kept as bound. The caller receives no references and has nothing to release,
// which matters for code that saves and restores state around a frame.
void RecordingDevice::VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D10Buffer** ppConstantBuffers) {
  Record("VSGetConstantBuffers", Args(StartSlot, NumBuffers));
  Clear(ppConstantBuffers, NumBuffers);
}

void RecordingDevice::PSGetShaderResources(UINT StartSlot, UINT NumViews,
                                           ID3D10ShaderResourceView** ppShaderResourceViews) {
  Record("PSGetShaderResources", Args(StartSlot, NumViews));
  Clear(ppShaderResourceViews, NumViews);
}

void RecordingDevice::PSGetShader(ID3D10PixelShader** ppPixelShader) {
  Record("PSGetShader", "");
  Clear(ppPixelShader);
}

void RecordingDevice::PSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                    ID3D10SamplerState** ppSamplers) {
  Record("PSGetSamplers", Args(StartSlot, NumSamplers));
  Clear(ppSamplers, NumSamplers);
}

void RecordingDevice::VSGetShader(ID3D10VertexShader** ppVertexShader) {
  Record("VSGetShader", "");
  Clear(ppVertexShader);
}

void RecordingDevice::PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D10Buffer** ppConstantBuffers) {
  Record("PSGetConstantBuffers", Args(StartSlot, NumBuffers));
  Clear(ppConstantBuffers, NumBuffers);
}

void RecordingDevice::IAGetInputLayout(ID3D10InputLayout** ppInputLayout) {
  Record("IAGetInputLayout", "");
  Clear(ppInputLayout);
}

// Strides and offsets are cleared along with the buffers; each of the three arrays is optional.
void RecordingDevice::IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                         ID3D10Buffer** ppVertexBuffers, UINT* pStrides,
                                         UINT* pOffsets) {
  Record("IAGetVertexBuffers", Args(StartSlot, NumBuffers));
  Clear(ppVertexBuffers, NumBuffers);
  Clear(pStrides, NumBuffers);
  Clear(pOffsets, NumBuffers);
}

// An empty binding reads as a null buffer, DXGI_FORMAT_UNKNOWN and offset 0.
void RecordingDevice::IAGetIndexBuffer(ID3D10Buffer** pIndexBuffer, DXGI_FORMAT* Format,
                                       UINT* Offset) {
  Record("IAGetIndexBuffer", "");
  Clear(pIndexBuffer);
  Clear(Format);
  Clear(Offset);
}

void RecordingDevice::GSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D10Buffer** ppConstantBuffers) {
  Record("GSGetConstantBuffers", Args(StartSlot, NumBuffers));
  Clear(ppConstantBuffers, NumBuffers);
}

void RecordingDevice::GSGetShader(ID3D10GeometryShader** ppGeometryShader) {
  Record("GSGetShader", "");
  Clear(ppGeometryShader);
}

// The zero value is D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED, the state of a device on which no topology
// was set.
void RecordingDevice::IAGetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY* pTopology) {
  Record("IAGetPrimitiveTopology", "");
  Clear(pTopology);
}

void RecordingDevice::VSGetShaderResources(UINT StartSlot, UINT NumViews,
                                           ID3D10ShaderResourceView** ppShaderResourceViews) {
  Record("VSGetShaderResources", Args(StartSlot, NumViews));
  Clear(ppShaderResourceViews, NumViews);
}

void RecordingDevice::VSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                    ID3D10SamplerState** ppSamplers) {
  Record("VSGetSamplers", Args(StartSlot, NumSamplers));
  Clear(ppSamplers, NumSamplers);
}

void RecordingDevice::GetPredication(ID3D10Predicate** ppPredicate, WINBOOL* pPredicateValue) {
  Record("GetPredication", "");
  Clear(ppPredicate);
  Clear(pPredicateValue);
}

void RecordingDevice::GSGetShaderResources(UINT StartSlot, UINT NumViews,
                                           ID3D10ShaderResourceView** ppShaderResourceViews) {
  Record("GSGetShaderResources", Args(StartSlot, NumViews));
  Clear(ppShaderResourceViews, NumViews);
}

void RecordingDevice::GSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                    ID3D10SamplerState** ppSamplers) {
  Record("GSGetSamplers", Args(StartSlot, NumSamplers));
  Clear(ppSamplers, NumSamplers);
}

void RecordingDevice::OMGetRenderTargets(UINT NumViews,
                                         ID3D10RenderTargetView** ppRenderTargetViews,
                                         ID3D10DepthStencilView** ppDepthStencilView) {
  Record("OMGetRenderTargets", Args(NumViews));
  Clear(ppRenderTargetViews, NumViews);
  Clear(ppDepthStencilView);
}

// Here the default is not zero: Direct3D 10 starts with a blend factor of 1 in all four channels
// and a sample mask with all bits set. Clearing these instead would make a plug-in that restores
// the state log a factor and mask of 0.
void RecordingDevice::OMGetBlendState(ID3D10BlendState** ppBlendState, FLOAT BlendFactor[4],
                                      UINT* pSampleMask) {
  Record("OMGetBlendState", "");
  Clear(ppBlendState);
  if (BlendFactor) std::fill(BlendFactor, BlendFactor + 4, 1.0f);
  if (pSampleMask) *pSampleMask = 0xFFFFFFFF;
}

void RecordingDevice::OMGetDepthStencilState(ID3D10DepthStencilState** ppDepthStencilState,
                                             UINT* pStencilRef) {
  Record("OMGetDepthStencilState", "");
  Clear(ppDepthStencilState);
  Clear(pStencilRef);
}

void RecordingDevice::SOGetTargets(UINT NumBuffers, ID3D10Buffer** ppSOTargets, UINT* pOffsets) {
  Record("SOGetTargets", Args(NumBuffers));
  Clear(ppSOTargets, NumBuffers);
  Clear(pOffsets, NumBuffers);
}

void RecordingDevice::RSGetState(ID3D10RasterizerState** ppRasterizerState) {
  Record("RSGetState", "");
  Clear(ppRasterizerState);
}

// The count is both input and output, so it must be logged before Clear sets it to 0. The viewport
// array is left alone, as zero viewports are reported.
void RecordingDevice::RSGetViewports(UINT* NumViewports, D3D10_VIEWPORT*) {
  Record("RSGetViewports", Ptr(NumViewports));
  Clear(NumViewports);
}

// Works as RSGetViewports does: the caller's capacity goes to the log, and then the count becomes
// 0.
void RecordingDevice::RSGetScissorRects(UINT* NumRects, D3D10_RECT*) {
  Record("RSGetScissorRects", Ptr(NumRects));
  Clear(NumRects);
}

HRESULT RecordingDevice::GetDeviceRemovedReason() {
  Record("GetDeviceRemovedReason", "", FormatHresult(S_OK));
  return S_OK;
}

// One of the few settings the device does keep; GetExceptionMode returns the last flags given
// here.
HRESULT RecordingDevice::SetExceptionMode(UINT RaiseFlags) {
  Record("SetExceptionMode", Args(RaiseFlags), FormatHresult(S_OK));
  exceptionMode_ = RaiseFlags;
  return S_OK;
}

UINT RecordingDevice::GetExceptionMode() {
  Record("GetExceptionMode", "", Arg(exceptionMode_));
  return exceptionMode_;
}

// Logs the caller's buffer size before it is cleared. The data buffer is neither written nor
// logged.
HRESULT RecordingDevice::GetPrivateData(REFGUID guid, UINT* pDataSize, void*) {
  Record("GetPrivateData", Args(FormatIid(guid), Ptr(pDataSize)), FormatHresult(E_NOTIMPL));
  Clear(pDataSize);
  return E_NOTIMPL;
}

// Reports failure because nothing is stored, so a later GetPrivateData cannot find the data.
HRESULT RecordingDevice::SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) {
  Record("SetPrivateData", Args(FormatIid(guid), DataSize, FormatBytes(pData, DataSize)),
         FormatHresult(E_NOTIMPL));
  return E_NOTIMPL;
}

// Takes no reference on the object; it only appears in the log by name.
HRESULT RecordingDevice::SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) {
  Record("SetPrivateDataInterface", Args(FormatIid(guid), pData), FormatHresult(E_NOTIMPL));
  return E_NOTIMPL;
}

void RecordingDevice::ClearState() { Record("ClearState", ""); }

void RecordingDevice::Flush() { Record("Flush", ""); }

// Captures the arguments first, then decides the outcome, then logs. The capture is kept for
// failed calls as well, so a test can see what was asked for even when it injected the failure.
HRESULT RecordingDevice::CreateBuffer(const D3D10_BUFFER_DESC* pDesc,
                                      const D3D10_SUBRESOURCE_DATA* pInitialData,
                                      ID3D10Buffer** ppBuffer) {
  BufferCreation capture{
      pDesc ? *pDesc : D3D10_BUFFER_DESC(), pInitialData != nullptr, {}, 0, 0, S_OK, ""};
  std::string initialData = "null";
  if (pInitialData) {
    const void* bytes = pInitialData->pSysMem;
    // The description's ByteWidth is the only source for the size of the initial data, so without
    // a description no bytes can be copied. The data must be at least that long.
    if (pDesc) capture.initialBytes = CopyBytes(bytes, pDesc->ByteWidth);
    capture.sysMemPitch = pInitialData->SysMemPitch;
    capture.sysMemSlicePitch = pInitialData->SysMemSlicePitch;
    // Tells three cases apart: with a description the byte count is shown, without one only
    // whether there is a pointer at all. The text then reads like "{<64 bytes>, 0, 0}", with the
    // two pitches last.
    initialData = "{" +
                  Args(pDesc   ? FormatBytes(bytes, pDesc->ByteWidth)
                       : bytes ? "<data>"
                               : "null",
                       capture.sysMemPitch, capture.sysMemSlicePitch) +
                  "}";
  }
  HRESULT hr = InjectedResult("CreateBuffer");
  // Refuses a missing description, a zero size, and initial data without a pointer. An injected
  // failure has precedence, since the checks run only on S_OK.
  if (hr == S_OK && (!pDesc || pDesc->ByteWidth == 0 || (pInitialData && !pInitialData->pSysMem)))
    hr = E_INVALIDARG;
  // Hands the description to the fake, from which UpdateSubresource later reads ByteWidth.
  capture.result = Finish<FakeBuffer>(hr, "Buffer", ppBuffer, capture.created, capture.desc);
  bufferCreations_.push_back(capture);
  // A constant buffer without initial data gives "CreateBuffer({64, D3D10_USAGE_DEFAULT,
  // D3D10_BIND_CONSTANT_BUFFER, 0, 0}, null) -> Buffer#1".
  Record("CreateBuffer", Args(Ptr(pDesc), initialData), Result(capture.result, capture.created));
  return capture.result;
}

// Descriptions of refused kinds print as "{...}" or "null", so the log shows that one was passed
// but not its fields.
HRESULT RecordingDevice::CreateTexture1D(const D3D10_TEXTURE1D_DESC* pDesc,
                                         const D3D10_SUBRESOURCE_DATA* pInitialData,
                                         ID3D10Texture1D** ppTexture1D) {
  return RefuseCreation("CreateTexture1D", Args(Opaque(pDesc), Opaque(pInitialData)), ppTexture1D);
}

HRESULT RecordingDevice::CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                         const D3D10_SUBRESOURCE_DATA* pInitialData,
                                         ID3D10Texture2D** ppTexture2D) {
  return RefuseCreation("CreateTexture2D", Args(Opaque(pDesc), Opaque(pInitialData)), ppTexture2D);
}

HRESULT RecordingDevice::CreateTexture3D(const D3D10_TEXTURE3D_DESC* pDesc,
                                         const D3D10_SUBRESOURCE_DATA* pInitialData,
                                         ID3D10Texture3D** ppTexture3D) {
  return RefuseCreation("CreateTexture3D", Args(Opaque(pDesc), Opaque(pInitialData)), ppTexture3D);
}

// The resource is logged by name although the call fails, so a test can still see which one the
// view was meant for.
HRESULT RecordingDevice::CreateShaderResourceView(ID3D10Resource* pResource,
                                                  const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                  ID3D10ShaderResourceView** ppSRView) {
  return RefuseCreation("CreateShaderResourceView", Args(pResource, Opaque(pDesc)), ppSRView);
}

HRESULT RecordingDevice::CreateRenderTargetView(ID3D10Resource* pResource,
                                                const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                                ID3D10RenderTargetView** ppRTView) {
  return RefuseCreation("CreateRenderTargetView", Args(pResource, Opaque(pDesc)), ppRTView);
}

HRESULT RecordingDevice::CreateDepthStencilView(ID3D10Resource* pResource,
                                                const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                ID3D10DepthStencilView** ppDepthStencilView) {
  return RefuseCreation("CreateDepthStencilView", Args(pResource, Opaque(pDesc)),
                        ppDepthStencilView);
}

// Copies the element descriptions and the byte code, then checks them. The layout is not compared
// with the shader's input signature, so a mismatch between the two goes unnoticed here.
HRESULT RecordingDevice::CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs,
                                           UINT NumElements,
                                           const void* pShaderBytecodeWithInputSignature,
                                           SIZE_T BytecodeLength,
                                           ID3D10InputLayout** ppInputLayout) {
  const void* byteCode = pShaderBytecodeWithInputSignature;
  InputLayoutCreation capture{
      {}, NumElements, CopyBytes(byteCode, BytecodeLength), BytecodeLength, S_OK, ""};
  bool semanticsNamed = true;
  // The pointer is tested in the loop condition, so a null array with a nonzero count is not read.
  // The capture then has no elements but still records NumElements as passed.
  for (UINT i = 0; pInputElementDescs && i < NumElements; ++i) {
    const D3D10_INPUT_ELEMENT_DESC& e = pInputElementDescs[i];
    // One missing name is enough to refuse the whole call later; the loop goes on so that the
    // capture stays complete.
    semanticsNamed = semanticsNamed && e.SemanticName;
    // The semantic name is copied into the capture, as the caller's string may be gone by the time
    // a test looks. A null name becomes an empty string, while the log prints "null".
    capture.elements.push_back({e.SemanticName ? e.SemanticName : "", e.SemanticIndex, e.Format,
                                e.InputSlot, e.AlignedByteOffset, e.InputSlotClass,
                                e.InstanceDataStepRate});
  }
  HRESULT hr = InjectedResult("CreateInputLayout");
  // A null element array is accepted only with a count of 0. The byte code is required in any
  // case.
  if (hr == S_OK &&
      (!byteCode || BytecodeLength == 0 || (!pInputElementDescs && NumElements) || !semanticsNamed))
    hr = E_INVALIDARG;
  capture.result = Finish<FakeInputLayout>(hr, "InputLayout", ppInputLayout, capture.created);
  inputLayoutCreations_.push_back(capture);
  Record("CreateInputLayout",
         Args(List(pInputElementDescs, NumElements), NumElements,
              FormatBytes(byteCode, BytecodeLength), BytecodeLength),
         Result(capture.result, capture.created));
  return capture.result;
}

// The capture list passed last decides where the test finds the result; vertex and pixel shaders
// are kept apart.
HRESULT RecordingDevice::CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                            ID3D10VertexShader** ppVertexShader) {
  return CreateShader<FakeVertexShader>("CreateVertexShader", "VertexShader", pShaderBytecode,
                                        BytecodeLength, ppVertexShader, vertexShaderCreations_);
}

HRESULT RecordingDevice::CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                              ID3D10GeometryShader** ppGeometryShader) {
  return RefuseCreation("CreateGeometryShader",
                        Args(FormatBytes(pShaderBytecode, BytecodeLength), BytecodeLength),
                        ppGeometryShader);
}

// The declaration itself is logged as "{...}"; only its entry count and the stride are spelled
// out.
HRESULT RecordingDevice::CreateGeometryShaderWithStreamOutput(
    const void* pShaderBytecode, SIZE_T BytecodeLength,
    const D3D10_SO_DECLARATION_ENTRY* pSODeclaration, UINT NumEntries, UINT OutputStreamStride,
    ID3D10GeometryShader** ppGeometryShader) {
  return RefuseCreation("CreateGeometryShaderWithStreamOutput",
                        Args(FormatBytes(pShaderBytecode, BytecodeLength), BytecodeLength,
                             Opaque(pSODeclaration), NumEntries, OutputStreamStride),
                        ppGeometryShader);
}

HRESULT RecordingDevice::CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                           ID3D10PixelShader** ppPixelShader) {
  return CreateShader<FakePixelShader>("CreatePixelShader", "PixelShader", pShaderBytecode,
                                       BytecodeLength, ppPixelShader, pixelShaderCreations_);
}

HRESULT RecordingDevice::CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc,
                                          ID3D10BlendState** ppBlendState) {
  return RefuseCreation("CreateBlendState", Opaque(pBlendStateDesc), ppBlendState);
}

HRESULT RecordingDevice::CreateDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* pDepthStencilDesc,
                                                 ID3D10DepthStencilState** ppDepthStencilState) {
  return RefuseCreation("CreateDepthStencilState", Opaque(pDepthStencilDesc), ppDepthStencilState);
}

HRESULT RecordingDevice::CreateRasterizerState(const D3D10_RASTERIZER_DESC* pRasterizerDesc,
                                               ID3D10RasterizerState** ppRasterizerState) {
  return RefuseCreation("CreateRasterizerState", Opaque(pRasterizerDesc), ppRasterizerState);
}

// The log cannot show the filter or address modes of the sampler, only that a description was
// given.
HRESULT RecordingDevice::CreateSamplerState(const D3D10_SAMPLER_DESC* pSamplerDesc,
                                            ID3D10SamplerState** ppSamplerState) {
  return RefuseCreation("CreateSamplerState", Opaque(pSamplerDesc), ppSamplerState);
}

HRESULT RecordingDevice::CreateQuery(const D3D10_QUERY_DESC* pQueryDesc, ID3D10Query** ppQuery) {
  return RefuseCreation("CreateQuery", Opaque(pQueryDesc), ppQuery);
}

HRESULT RecordingDevice::CreatePredicate(const D3D10_QUERY_DESC* pPredicateDesc,
                                         ID3D10Predicate** ppPredicate) {
  return RefuseCreation("CreatePredicate", Opaque(pPredicateDesc), ppPredicate);
}

HRESULT RecordingDevice::CreateCounter(const D3D10_COUNTER_DESC* pCounterDesc,
                                       ID3D10Counter** ppCounter) {
  return RefuseCreation("CreateCounter", Opaque(pCounterDesc), ppCounter);
}

// Clears the support bits as well as failing, so a caller that ignores the HRESULT sees no
// supported use of the format.
HRESULT RecordingDevice::CheckFormatSupport(DXGI_FORMAT Format, UINT* pFormatSupport) {
  Record("CheckFormatSupport", Args(Format), FormatHresult(E_NOTIMPL));
  Clear(pFormatSupport);
  return E_NOTIMPL;
}

HRESULT RecordingDevice::CheckMultisampleQualityLevels(DXGI_FORMAT Format, UINT SampleCount,
                                                       UINT* pNumQualityLevels) {
  Record("CheckMultisampleQualityLevels", Args(Format, SampleCount), FormatHresult(E_NOTIMPL));
  Clear(pNumQualityLevels);
  return E_NOTIMPL;
}

// Has no HRESULT to report with; an all-zero structure says that the device offers no counters.
void RecordingDevice::CheckCounterInfo(D3D10_COUNTER_INFO* pCounterInfo) {
  Record("CheckCounterInfo", "");
  Clear(pCounterInfo);
}

// The three length arguments are logged as passed and left unchanged, and the text buffers are not
// written. Only the type and the number of active counters are cleared.
HRESULT RecordingDevice::CheckCounter(const D3D10_COUNTER_DESC* pDesc, D3D10_COUNTER_TYPE* pType,
                                      UINT* pActiveCounters, char*, UINT* pNameLength, char*,
                                      UINT* pUnitsLength, char*, UINT* pDescriptionLength) {
  Record("CheckCounter",
         Args(Opaque(pDesc), Ptr(pNameLength), Ptr(pUnitsLength), Ptr(pDescriptionLength)),
         FormatHresult(E_NOTIMPL));
  Clear(pType);
  Clear(pActiveCounters);
  return E_NOTIMPL;
}

UINT RecordingDevice::GetCreationFlags() {
  Record("GetCreationFlags", "", Arg(0u));
  return 0;
}

// A direct failure without fault injection, which is why FailCall does not accept this name. The
// out-pointer is untyped, and Clear sets it to null like the others.
HRESULT RecordingDevice::OpenSharedResource(HANDLE hResource, REFIID ReturnedInterface,
                                            void** ppResource) {
  Record("OpenSharedResource", Args(Handle(hResource), FormatIid(ReturnedInterface)),
         FormatHresult(E_NOTIMPL));
  Clear(ppResource);
  return E_NOTIMPL;
}

void RecordingDevice::SetTextFilterSize(UINT Width, UINT Height) {
  Record("SetTextFilterSize", Args(Width, Height));
}

// Reports 0 by 0 even after SetTextFilterSize, since that call is logged but not stored.
void RecordingDevice::GetTextFilterSize(UINT* pWidth, UINT* pHeight) {
  Record("GetTextFilterSize", "");
  Clear(pWidth);
  Clear(pHeight);
}

}  // namespace vistrel_test
