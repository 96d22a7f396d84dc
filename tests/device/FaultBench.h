// Plug-in objects on one recording device, driven through Initialize calls
// with injected creation faults, Renders and destruction. After every step it
// checks the object's result against what the object must hold
// (HeldAfterFailure), and that the device's live objects are exactly the ones
// the objects hold, each counted once.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "PluginLibrary.h"
#include "PluginOnDevice.h"
#include "RecordingDevice.h"

namespace vistrel_test {

class FaultBench {
 public:
  explicit FaultBench(const PluginLibrary& library) : library_(library) {}
  ~FaultBench() { objects_.clear(); }  // the objects go before the device

  size_t AddObject();
  // Initializes object `index` with `fault` (null for none) failing with `hr`.
  ::testing::AssertionResult Initialize(size_t index, const FaultPoint* fault, HRESULT hr);
  // S_OK and the whole frame drawn with the held objects when all six are
  // held, else E_FAIL and nothing but the target read.
  ::testing::AssertionResult Render(size_t index);
  ::testing::AssertionResult Destroy(size_t index);
  // Destroys every object; then nothing may be left alive or miscounted.
  ::testing::AssertionResult DestroyAll();

  size_t ObjectCount() const { return objects_.size(); }
  const DrawObjects& Held(size_t index) const { return objects_.at(index).held; }
  const RecordingDevice& device() const { return device_; }

 private:
  struct Object {
    PluginPtr plugin;
    DrawObjects held;
  };

  // The three buffers created since `firstCreation`, by their bind flags.
  bool NewBuffers(size_t firstCreation, DrawObjects& made) const;
  // The device's live objects are exactly those held by the live objects.
  ::testing::AssertionResult LiveObjectsAreHeld() const;

  const PluginLibrary& library_;
  RecordingDevice device_;  // before the objects, which it outlives
  std::vector<Object> objects_;
};

}  // namespace vistrel_test
