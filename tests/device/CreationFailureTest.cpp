// Initialize when one of its device creation calls fails, on a fresh object
// and on one that has initialized before: the device's HRESULT comes back
// unchanged, the object holds what the failing step leaves it, a later
// Initialize recovers, and every object is released exactly once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "PluginOnDevice.h"

namespace vistrel_test {
namespace {

struct CreationStep {
  const char* name;
  const char* method;
  unsigned callInInitialize;  // which call of `method` in one Initialize
  bool amongBuffers;
};

const CreationStep kSteps[] = {
    {"VertexBuffer", "CreateBuffer", 1, true},         {"IndexBuffer", "CreateBuffer", 2, true},
    {"ConstantBuffer", "CreateBuffer", 3, true},       {"InputLayout", "CreateInputLayout", 1, false},
    {"VertexShader", "CreateVertexShader", 1, false},  {"PixelShader", "CreatePixelShader", 1, false},
};

struct Fault {
  const char* name;
  HRESULT hr;
};

const Fault kFaults[] = {
    {"OutOfMemory", E_OUTOFMEMORY},
    {"DeviceRemoved", DXGI_ERROR_DEVICE_REMOVED},
    {"InvalidArg", E_INVALIDARG},
};

void PrintTo(const CreationStep& step, std::ostream* os) { *os << step.name; }
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

// The objects the device made last: the newest three buffers and the newest
// of each other kind.
DrawObjects Newest(const RecordingDevice& device) {
  std::vector<std::string> buffers;
  DrawObjects newest;
  for (const std::string& name : device.Created()) {
    if (name.rfind("Buffer#", 0) == 0) buffers.push_back(name);
    if (name.rfind("InputLayout#", 0) == 0) newest.inputLayout = name;
    if (name.rfind("VertexShader#", 0) == 0) newest.vertexShader = name;
    if (name.rfind("PixelShader#", 0) == 0) newest.pixelShader = name;
  }
  if (buffers.size() >= 3) {
    newest.vertexBuffer = buffers[buffers.size() - 3];
    newest.indexBuffer = buffers[buffers.size() - 2];
    newest.constantBuffer = buffers[buffers.size() - 1];
  }
  return newest;
}

using FailureCase = std::tuple<CreationStep, Fault, bool>;

class CreationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CreationFailure, PassesTheResultOnAndKeepsWhatTheStepLeaves) {
  const auto& [step, fault, afterSuccess] = GetParam();
  PluginOnDevice p;
  if (afterSuccess) {
    ASSERT_EQ(p.Initialize(), S_OK);
  }
  // A successful Initialize calls CreateBuffer three times, the others once.
  const unsigned callsBefore = !afterSuccess ? 0 : step.amongBuffers ? 3 : 1;
  p.device.FailCall(step.method, callsBefore + step.callInInitialize, fault.hr);

  EXPECT_EQ(p.Initialize(), Result(fault.hr));
  EXPECT_EQ(p.device.UnfiredFaults(), std::vector<std::string>{});

  // A failing buffer leaves all the object held before; a later failure
  // leaves this call's buffers and no shaders or layout.
  std::vector<std::string> held;
  if (!step.amongBuffers) {
    held = MadeByInitialize(afterSuccess ? 2 : 1).Buffers();
  } else if (afterSuccess) {
    held = MadeByInitialize(1).All();
  }
  EXPECT_EQ(p.device.Outstanding(), held);
  for (const std::string& name : held) EXPECT_EQ(p.device.RefCount(name), 1) << name;

  const Frame frame = p.Render();
  if (held.size() == 6) {
    EXPECT_EQ(frame.result, S_OK);
    EXPECT_EQ(frame.calls, FrameCalls(MadeByInitialize(1), 640, 480));
  } else {
    EXPECT_EQ(frame.result, E_FAIL);
    EXPECT_EQ(frame.calls, RefusedFrameCalls());
  }

  ASSERT_EQ(p.Initialize(), S_OK) << "a later Initialize recovers";
  const DrawObjects recovered = Newest(p.device);
  EXPECT_EQ(p.device.Outstanding(), recovered.All());
  const Frame after = p.Render();
  EXPECT_EQ(after.result, S_OK);
  EXPECT_EQ(after.calls, FrameCalls(recovered, 640, 480));

  p.plugin.reset();
  EXPECT_TRUE(EverythingReleased(p.device));
}

INSTANTIATE_TEST_SUITE_P(Cases, CreationFailure,
                         ::testing::Combine(::testing::ValuesIn(kSteps), ::testing::ValuesIn(kFaults),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name +
                                  (std::get<2>(info.param) ? "AfterSuccess" : "Fresh");
                         });

}  // namespace
}  // namespace vistrel_test
