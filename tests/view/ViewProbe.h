// Drives a plug-in object from the built DLL on a recording device and reads
// back the constant record each frame uploads.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "PluginLibrary.h"
#include "RecordingDevice.h"

namespace vistrel_test {

using Record = std::array<uint32_t, 52>;

class ViewProbe {
 public:
  ViewProbe() : plugin_(library_.Create()) {
    if (plugin_->Initialize(&device_) != S_OK) throw std::runtime_error("Initialize failed");
  }

  IRenderingPipelinePlugin& plugin() { return *plugin_; }
  RecordingDevice& device() { return device_; }

  // Renders one frame into a width x height target; returns its record.
  Record Frame(uint32_t width, uint32_t height) {
    FakeTexture2D target("target", width, height, &device_);
    FakeShaderResourceView source("source");
    FakeSamplerState sampler("sampler");
    FakeRenderTargetView targetView("targetView");
    const size_t uploads = device_.Uploads().size();
    if (plugin_->Render(&device_, &target, &source, &sampler, &targetView, 0, 0, 0, 0) != S_OK)
      throw std::runtime_error("Render failed");
    if (device_.Uploads().size() != uploads + 1) throw std::runtime_error("no upload");
    const Bytes& bytes = device_.Uploads().back().bytes;
    if (bytes.size() != sizeof(Record)) throw std::runtime_error("the record is not 208 bytes");
    Record record;
    std::memcpy(record.data(), bytes.data(), sizeof record);
    return record;
  }

 private:
  PluginLibrary library_;
  RecordingDevice device_;
  PluginPtr plugin_;
};

}  // namespace vistrel_test
