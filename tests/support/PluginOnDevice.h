// A plug-in object from the built DLL on a RecordingDevice, and what the
// device tests expect of it: the names the device gives the objects of each
// Initialize, the calls of one frame, and that nothing is left held.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "RecordingDevice.h"

namespace vistrel_test {

// The six device objects a plug-in object draws with, by their names in the
// call log; an empty name for one it does not hold.
struct DrawObjects {
  std::string vertexBuffer, indexBuffer, constantBuffer, inputLayout, vertexShader, pixelShader;

  std::vector<std::string> Buffers() const { return {vertexBuffer, indexBuffer, constantBuffer}; }
  // In creation order.
  std::vector<std::string> All() const {
    return {vertexBuffer, indexBuffer, constantBuffer, inputLayout, vertexShader, pixelShader};
  }
  // The names of those held, in creation order.
  std::vector<std::string> Held() const {
    std::vector<std::string> held;
    for (const std::string& name : All()) {
      if (!name.empty()) held.push_back(name);
    }
    return held;
  }
  // All six held: the object can draw.
  bool Complete() const { return Held().size() == 6; }
};

// One creation call of an Initialize: the nth call of `method` it makes.
struct FaultPoint {
  const char* name;
  const char* method;
  unsigned nth;

  bool InBuffers() const { return std::string(method) == "CreateBuffer"; }
};

// Failure messages name the point instead of dumping its bytes.
inline void PrintTo(const FaultPoint& point, std::ostream* os) { *os << point.name; }

// Every creation call an Initialize makes when nothing fails, in order.
constexpr FaultPoint kFaultPoints[] = {
    {"VertexBuffer", "CreateBuffer", 1},      {"IndexBuffer", "CreateBuffer", 2},
    {"ConstantBuffer", "CreateBuffer", 3},    {"InputLayout", "CreateInputLayout", 1},
    {"VertexShader", "CreateVertexShader", 1}, {"PixelShader", "CreatePixelShader", 1},
};

// What an object holds after an Initialize that failed, given what it held
// `before` and what the failing call made: a failure in the buffers leaves
// everything as it was; a later one leaves this call's buffers and nothing
// else, so the object cannot draw until an Initialize succeeds.
inline DrawObjects HeldAfterFailure(const DrawObjects& before, const DrawObjects& made, bool failedInBuffers) {
  if (failedInBuffers) return before;
  return {made.vertexBuffer, made.indexBuffer, made.constantBuffer, "", "", ""};
}

// What the nth Initialize on a fresh RecordingDevice creates, when every
// creation call before it succeeded.
inline DrawObjects MadeByInitialize(int n) {
  const auto name = [](const char* kind, int number) { return std::string(kind) + "#" + std::to_string(number); };
  return {name("Buffer", 3 * n - 2), name("Buffer", 3 * n - 1), name("Buffer", 3 * n),
          name("InputLayout", n),    name("VertexShader", n),    name("PixelShader", n)};
}

// The objects a host lends to Render, by the names FrameCalls uses.
struct Borrowed {
  Borrowed(RecordingDevice& device, UINT width, UINT height) : target("target", width, height, &device) {}

  FakeTexture2D target;
  FakeShaderResourceView source{"source"};
  FakeSamplerState sampler{"sampler"};
  FakeRenderTargetView targetView{"targetView"};
};

// Every call of one frame drawn with `objects` into a width x height target.
inline std::vector<std::string> FrameCalls(const DrawObjects& objects, UINT width, UINT height) {
  const std::string& cb = objects.constantBuffer;
  return {
      "target.GetDesc()",
      "UpdateSubresource(" + cb + ", 0, null, <208 bytes>, 0, 0)",
      "target.GetDesc()",
      "RSSetViewports(1, [{0, 0, " + std::to_string(width) + ", " + std::to_string(height) + ", 0, 1}])",
      "ClearRenderTargetView(targetView, [0, 0, 0, 1])",
      "IASetInputLayout(" + objects.inputLayout + ")",
      "IASetVertexBuffers(0, 1, [" + objects.vertexBuffer + "], [20], [0])",
      "IASetIndexBuffer(" + objects.indexBuffer + ", DXGI_FORMAT_R16_UINT, 0)",
      "IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST)",
      "VSSetShader(" + objects.vertexShader + ")",
      "VSSetConstantBuffers(0, 1, [" + cb + "])",
      "PSSetShader(" + objects.pixelShader + ")",
      "PSSetShaderResources(0, 1, [source])",
      "PSSetSamplers(0, 1, [sampler])",
      "PSSetConstantBuffers(0, 1, [" + cb + "])",
      "OMSetRenderTargets(1, [targetView], null)",
      "DrawIndexed(6, 0, 0)",
  };
}

// The only call of a refused frame.
inline std::vector<std::string> RefusedFrameCalls() { return {"target.GetDesc()"}; }

// An HRESULT that failure messages print by name: E_OUTOFMEMORY, 0x887A0006.
struct Result {
  Result(HRESULT value) : hr(value) {}  // implicit: `result == S_OK` reads plainly
  HRESULT hr;
  friend bool operator==(Result a, Result b) { return a.hr == b.hr; }
  friend bool operator!=(Result a, Result b) { return a.hr != b.hr; }
  friend void PrintTo(Result r, std::ostream* os) { *os << FormatHresult(r.hr); }
};

// Render's result and the calls it made.
struct Frame {
  Result result;
  std::vector<std::string> calls;
};

// Members in this order: the DLL outlives the object's code, and the device
// outlives the object, which releases its device objects when destroyed.
struct PluginOnDevice {
  PluginLibrary library;
  RecordingDevice device;
  PluginPtr plugin = library.Create();

  Result Initialize() { return plugin->Initialize(&device); }

  Frame Render(Borrowed& borrowed) {
    const size_t first = device.Calls().size();
    const HRESULT result = plugin->Render(&device, &borrowed.target, &borrowed.source, &borrowed.sampler,
                                          &borrowed.targetView, 0, 0, 0, 0);
    return {result, device.CallsSince(first)};
  }
  Frame Render(UINT width = 640, UINT height = 480) {
    Borrowed borrowed(device, width, height);
    return Render(borrowed);
  }
};

inline std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "none" : text;
}

// Every object the device handed out has a count of exactly zero, and no
// Release went below zero: each was released exactly once more than added.
inline ::testing::AssertionResult EverythingReleased(const RecordingDevice& device) {
  if (device.AllReleased() && device.Errors().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "still held: " << Join(device.Outstanding())
                                       << "; counting errors: " << Join(device.Errors());
}

}  // namespace vistrel_test
