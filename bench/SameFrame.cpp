/*
 * Draws one frame on each side and compares what the two recording devices logged for it. Log
 * positions are taken before each side draws, so calls from setup stay out of the comparison. The
 * new lines are stripped of size queries and matched in order, and the uploads are looked at only
 * once the lines agree. An empty difference text is what counts as the same.
 */
#include "SameFrame.h"

#include <vector>

namespace vistrel_bench {
namespace {

// The frame's device calls, with the target's GetDesc lines taken out and counted.
std::vector<std::string> DeviceCalls(const std::vector<std::string>& lines, unsigned& getDescs) {
  std::vector<std::string> calls;
  for (const std::string& line : lines) {
    if (line == "target.GetDesc()") {
      ++getDescs;
    } else {
      calls.push_back(line);
    }
  }
  return calls;
}

std::string FirstDifference(const std::vector<std::string>& plugin, const std::vector<std::string>& hand) {
  // Runs to the end of the longer list, so a surplus call at the tail counts as a difference. If 5
  // plug-in lines meet 4 equal hand-made ones, i = 4 reports call 5 with "(nothing)" for the
  // hand-made side.
  for (size_t i = 0; i < plugin.size() || i < hand.size(); ++i) {
    const std::string p = i < plugin.size() ? plugin[i] : "(nothing)";
    const std::string h = i < hand.size() ? hand[i] : "(nothing)";
    if (p != h) return "call " + std::to_string(i + 1) + ": plug-in " + p + ", hand-made " + h;
  }
  return "";
}

}  // namespace

FrameComparison CompareFrames(IRenderingPipelinePlugin& plugin, vistrel_test::RecordingDevice& pluginDevice,
                              vistrel_test::FakeTexture2D& pluginTarget, HandFrame& hand,
                              vistrel_test::RecordingDevice& handDevice, vistrel_test::FakeTexture2D& handTarget,
                              ID3D10ShaderResourceView* source, ID3D10SamplerState* sampler,
                              ID3D10RenderTargetView* targetView) {
  FrameComparison result;
  const size_t pluginStart = pluginDevice.Calls().size();
  const size_t pluginUploads = pluginDevice.Uploads().size();
  if (plugin.Render(&pluginDevice, &pluginTarget, source, sampler, targetView, 0, 0, 0, 0) != S_OK) {
    result.difference = "the plug-in's Render failed";
    return result;
  }
  const size_t handStart = handDevice.Calls().size();
  const size_t handUploads = handDevice.Uploads().size();
  DrawHandFrame(hand, &handDevice, &handTarget, source, sampler, targetView);

  const auto pluginCalls = DeviceCalls(pluginDevice.CallsSince(pluginStart), result.pluginGetDescs);
  const auto handCalls = DeviceCalls(handDevice.CallsSince(handStart), result.handGetDescs);
  result.difference = FirstDifference(pluginCalls, handCalls);
  // Exactly one new upload per side is required. Those counts are tested first, so back() is
  // reached only on a list that is not empty, and it is then this frame's record.
  if (result.difference.empty() && (pluginDevice.Uploads().size() != pluginUploads + 1 ||
                                    handDevice.Uploads().size() != handUploads + 1 ||
                                    pluginDevice.Uploads().back().bytes != handDevice.Uploads().back().bytes)) {
    result.difference = "the uploaded records differ";
  }
  result.same = result.difference.empty();
  return result;
}

}  // namespace vistrel_bench
