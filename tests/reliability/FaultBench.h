// Plug-in objects on one recording device, driven through Initialize calls
// with injected creation faults, Renders and destruction. After every step it
// checks the object's result against what the object must hold, and that the
// device's live objects are exactly the ones the objects hold.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "RecordingDevice.h"

namespace vistrel_test {

// One creation call of an Initialize: the nth call of `method` it makes.
struct FaultPoint {
  const char* method;
  unsigned nth;
};

// Every creation call an Initialize makes when nothing fails.
constexpr FaultPoint kFaultPoints[] = {
    {"CreateBuffer", 1},      {"CreateBuffer", 2},       {"CreateBuffer", 3},
    {"CreateInputLayout", 1}, {"CreateVertexShader", 1}, {"CreatePixelShader", 1},
};

// The names of the device objects a plug-in object holds; empty for none.
struct Holdings {
  std::string vertexBuffer, indexBuffer, constantBuffer, inputLayout, vertexShader, pixelShader;
  std::array<const std::string*, 6> All() const;
  bool Complete() const;
};

class FaultBench {
 public:
  explicit FaultBench(const PluginLibrary& library) : library_(library) {}
  ~FaultBench() { objects_.clear(); }  // the objects go before the device

  size_t AddObject();
  // Initializes object `index` with `fault` (null for none) failing with `hr`.
  ::testing::AssertionResult Initialize(size_t index, const FaultPoint* fault, HRESULT hr);
  // S_OK and a frame drawn with the held objects when all six are held, else
  // E_FAIL with nothing drawn.
  ::testing::AssertionResult Render(size_t index);
  ::testing::AssertionResult Destroy(size_t index);
  // Destroys every object; then nothing may be left alive or miscounted.
  ::testing::AssertionResult DestroyAll();

  size_t ObjectCount() const { return objects_.size(); }
  const RecordingDevice& device() const { return device_; }

 private:
  struct Object {
    PluginPtr plugin;
    Holdings held;
  };

  // The three buffers created since `firstCreation`, by their bind flags.
  bool NewBuffers(size_t firstCreation, Holdings& held) const;
  // The device's live objects are exactly those held by the live objects.
  ::testing::AssertionResult LiveObjectsAreHeld() const;

  const PluginLibrary& library_;
  RecordingDevice device_;  // before the objects, which it outlives
  std::vector<Object> objects_;
};

}  // namespace vistrel_test
