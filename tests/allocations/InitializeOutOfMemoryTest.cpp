// Initialize when one allocation of the DLL fails: each of those a successful
// Initialize makes, one at a time, on a fresh object and on one that has
// initialized before. Among them are the quad's two arrays, the executable's
// path, each shader file's path, built in three parts, and each file's bytes.
// Every failure must come back as E_OUTOFMEMORY, with every other block
// freed, and leave the object as a failure at that step does: the earlier
// six objects kept while the buffers are made, after that the new buffers
// and no shader and no layout. With memory back the object initializes and
// draws.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PluginOnDevice.h"

namespace vistrel_test {
namespace {

// The allocations of one successful Initialize: the quad's vertices and
// indices, the executable's path (fetched once for both files), then for
// each shader its path (the folder, the separator and the file name, each
// appended at its exact size) and the file's bytes. docs/performance.md
// gives this figure.
constexpr long kInitializeAllocations = 2 + 1 + 2 * (3 + 1);

std::vector<std::string> CreationMethods(const std::vector<std::string>& calls) {
  std::vector<std::string> names;
  for (const std::string& call : calls) names.push_back(call.substr(0, call.find('(')));
  return names;
}

// The creation calls a failing Initialize gets to, by the step it fails in.
const std::vector<std::string> kFailedInBuffers = {};
const std::vector<std::string> kFailedBeforeVertexShader = {"CreateBuffer", "CreateBuffer", "CreateBuffer"};
const std::vector<std::string> kFailedBeforePixelShader = {"CreateBuffer", "CreateBuffer", "CreateBuffer",
                                                           "CreateInputLayout", "CreateVertexShader"};

// One Initialize on a fresh object, or on one that has initialized before,
// with its allocations counted; nth > 0 fails that one.
struct CountedInitialize {
  explicit CountedInitialize(bool afterSuccess) : afterSuccess(afterSuccess) {}

  Result Run(long nth) {
    if (afterSuccess && p.Initialize() != S_OK) return E_UNEXPECTED;
    first = p.device.Calls().size();
    counter.Reset();
    if (nth > 0) counter.FailAllocation(nth);
    const Result result = p.Initialize();
    allocations = counter.Allocations();
    frees = counter.Frees();
    failedNone = counter.FailuresLeft() != 0;
    counter.FailNextAllocations(0);
    return result;
  }

  const bool afterSuccess;
  PluginOnDevice p;  // before the counter: the DLL is loaded when it hooks
  AllocationCounter counter{GetModuleHandleW(L"Vistrel.dll")};
  size_t first = 0;
  long allocations = 0;
  long frees = 0;
  bool failedNone = false;
};

class InitializeOutOfMemory : public ::testing::TestWithParam<bool> {};

TEST_P(InitializeOutOfMemory, SucceedsWithItsAllocationsAllFreed) {
  CountedInitialize run(GetParam());
  ASSERT_TRUE(run.counter.Hooks("malloc")) << "Vistrel.dll imports no malloc: its allocations would go unseen";
  ASSERT_EQ(run.Run(0), S_OK);
  EXPECT_EQ(run.allocations, kInitializeAllocations) << "docs/performance.md gives the allocations per Initialize";
  EXPECT_EQ(run.frees, run.allocations) << "Initialize keeps no block of its own";
}

TEST_P(InitializeOutOfMemory, EachFailedAllocationIsReportedAndLeavesNothingHalfDone) {
  const bool afterSuccess = GetParam();
  std::set<std::vector<std::string>> stepsReached;
  std::vector<std::string> previousStep;
  for (long nth = 1; nth <= kInitializeAllocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(kInitializeAllocations) +
                 " failed");
    CountedInitialize run(afterSuccess);
    ASSERT_TRUE(run.counter.Hooks("malloc"));
    EXPECT_EQ(run.Run(nth), Result(E_OUTOFMEMORY));
    ASSERT_FALSE(run.failedNone) << "Initialize made fewer than " << nth << " allocations";
    EXPECT_EQ(run.frees, run.allocations - 1) << "every block but the one that failed is freed";

    // Where it stopped: in the buffers (the quad's arrays), before the vertex
    // shader (the executable's path, the vertex shader's path or bytes), or
    // before the pixel shader (its path or bytes). Later allocations fail
    // later steps.
    const std::vector<std::string> step = CreationMethods(run.p.device.CallsSince(run.first));
    ASSERT_TRUE(step == kFailedInBuffers || step == kFailedBeforeVertexShader || step == kFailedBeforePixelShader)
        << Join(run.p.device.CallsSince(run.first));
    EXPECT_GE(step.size(), previousStep.size()) << "an allocation failed an earlier step than the one before it";
    previousStep = step;
    stepsReached.insert(step);

    const bool failedInBuffers = step.empty();
    const DrawObjects before = afterSuccess ? MadeByInitialize(1) : DrawObjects{};
    const DrawObjects held =
        HeldAfterFailure(before, MadeByInitialize(afterSuccess ? 2 : 1), failedInBuffers);
    EXPECT_EQ(run.p.device.Outstanding(), held.Held());
    for (const std::string& name : held.Held()) EXPECT_EQ(run.p.device.RefCount(name), 1) << name;
    const Frame frame = run.p.Render();
    if (held.Complete()) {
      EXPECT_EQ(frame.result, S_OK) << "the earlier six objects still draw";
    } else {
      EXPECT_EQ(frame.result, E_FAIL);
      EXPECT_EQ(frame.calls, RefusedFrameCalls());
    }

    ASSERT_EQ(run.p.Initialize(), S_OK) << "with memory back";
    EXPECT_EQ(run.p.Render().result, S_OK);
    run.p.plugin.reset();
    EXPECT_TRUE(EverythingReleased(run.p.device));
  }
  EXPECT_EQ(stepsReached.size(), 3u) << "the failures did not reach every step";
}

INSTANTIATE_TEST_SUITE_P(Objects, InitializeOutOfMemory, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "AfterSuccess" : "Fresh";
                         });

}  // namespace
}  // namespace vistrel_test
