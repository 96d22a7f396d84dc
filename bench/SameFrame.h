// Before anything is timed, the check that the two sides of a frame do the
// same work: on recording devices, the same device calls with the same
// arguments and the same 208 bytes uploaded. The target's GetDesc calls are
// counted apart, as the sides may ask for the size a different number of times.
#pragma once

#include <string>

#include "FakeObjects.h"
#include "HandFrame.h"
#include "RecordingDevice.h"
#include "RenderingPipelinePlugin.h"

namespace vistrel_bench {

struct FrameComparison {
  bool same = false;
  std::string difference;  // the first differing line, when not the same
  unsigned pluginGetDescs = 0;
  unsigned handGetDescs = 0;
};

// One frame of each side. Each target must log to its side's device, under
// the name "target"; both sides must have created their objects in the same
// order so that the devices name them alike.
FrameComparison CompareFrames(IRenderingPipelinePlugin& plugin, vistrel_test::RecordingDevice& pluginDevice,
                              vistrel_test::FakeTexture2D& pluginTarget, HandFrame& hand,
                              vistrel_test::RecordingDevice& handDevice, vistrel_test::FakeTexture2D& handTarget,
                              ID3D10ShaderResourceView* source, ID3D10SamplerState* sampler,
                              ID3D10RenderTargetView* targetView);

}  // namespace vistrel_bench
