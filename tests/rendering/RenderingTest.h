// The fixture of the end-to-end tests: a real Direct3D 10 device, the built
// Vistrel.dll loaded as a host loads it, and one initialized plug-in object.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "DeviceObjects.h"
#include "Frame.h"
#include "PluginLibrary.h"

namespace vistrel_test {

class RenderingTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host's device; a fixture may hand the plug-in another kind. Making a
  // device costs about half a second under Wine's OpenGL renderer, so the
  // tests share one, which TearDown returns to its initial state.
  virtual ComPtr<ID3D10Device> CreateDevice();

  // Renders one frame of `source` into `target` and reads it back.
  Frame Render(IRenderingPipelinePlugin& plugin, const SourceImage& source, const RenderTarget& target);

  // Declared in the order they are needed: the plug-in goes before its
  // library, and the device outlives everything made on it.
  ComPtr<ID3D10Device> device_;
  ComPtr<ID3D10SamplerState> sampler_;
  std::unique_ptr<PluginLibrary> library_;
  PluginPtr plugin_;
};

}  // namespace vistrel_test
