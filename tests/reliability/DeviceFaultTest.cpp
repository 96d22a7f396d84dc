// Initialize with each of its device creation calls failing, on fresh and on
// working objects, then over thousands of random rounds on one object and on
// many. After every step the result, what Render does and which device
// objects are alive must match what each object holds:
//   - a failure in the buffers leaves everything the object held before, so
//     an object that could render still renders;
//   - a failure after the buffers leaves only the new buffers: Render fails
//     until an Initialize succeeds.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "FaultBench.h"
#include "Random.h"

namespace vistrel_test {
namespace {

const HRESULT kFailures[] = {
    E_OUTOFMEMORY,
    E_INVALIDARG,
    E_FAIL,
    E_NOTIMPL,
    E_ACCESSDENIED,
    DXGI_ERROR_DEVICE_REMOVED,
    DXGI_ERROR_DEVICE_HUNG,
    DXGI_ERROR_DEVICE_RESET,
    DXGI_ERROR_DRIVER_INTERNAL_ERROR,
    D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS,
    static_cast<HRESULT>(0x80000000),
    static_cast<HRESULT>(0xFFFFFFFF),
};

constexpr uint64_t kSeed = 0xFA017ED5EEDull;
constexpr unsigned kRounds = 4000;
constexpr unsigned kObjects = 48;

std::string Describe(const FaultPoint& fault, HRESULT hr) {
  char text[80];
  snprintf(text, sizeof text, "%s #%u -> 0x%08lX", fault.method, fault.nth, static_cast<unsigned long>(hr));
  return text;
}

const PluginLibrary& Library() {
  static const PluginLibrary library;
  return library;
}

class EachCreationCall : public ::testing::TestWithParam<FaultPoint> {};

TEST_P(EachCreationCall, FailingOnAFreshObjectLeavesItUnableToRenderUntilASuccess) {
  for (HRESULT hr : kFailures) {
    SCOPED_TRACE(Describe(GetParam(), hr));
    FaultBench bench(Library());
    const size_t object = bench.AddObject();
    ASSERT_TRUE(bench.Initialize(object, &GetParam(), hr));
    ASSERT_TRUE(bench.Render(object));
    ASSERT_TRUE(bench.Initialize(object, &GetParam(), hr)) << "failing twice in a row";
    ASSERT_TRUE(bench.Render(object));
    ASSERT_TRUE(bench.Initialize(object, nullptr, S_OK));
    ASSERT_TRUE(bench.Render(object));
    ASSERT_TRUE(bench.DestroyAll());
  }
}

TEST_P(EachCreationCall, FailingAfterASuccessKeepsTheObjectsOnlyIfTheBuffersFailed) {
  for (HRESULT hr : kFailures) {
    SCOPED_TRACE(Describe(GetParam(), hr));
    FaultBench bench(Library());
    const size_t object = bench.AddObject();
    ASSERT_TRUE(bench.Initialize(object, nullptr, S_OK));
    ASSERT_TRUE(bench.Render(object));
    ASSERT_TRUE(bench.Initialize(object, &GetParam(), hr));
    ASSERT_TRUE(bench.Render(object));
    ASSERT_TRUE(bench.Initialize(object, &GetParam(), hr)) << "failing twice in a row";
    ASSERT_TRUE(bench.Render(object));
    ASSERT_TRUE(bench.Initialize(object, nullptr, S_OK));
    ASSERT_TRUE(bench.Render(object));
    ASSERT_TRUE(bench.DestroyAll());
  }
}

INSTANTIATE_TEST_SUITE_P(Initialize, EachCreationCall, ::testing::ValuesIn(kFaultPoints), [](const auto& info) {
  return std::string(info.param.method) + std::to_string(info.param.nth);
});

// One random round: an Initialize of `object` that fails at a random call
// with a random failure six times in seven, then one or two Renders.
::testing::AssertionResult RandomRound(FaultBench& bench, size_t object, Random& random, unsigned& faults) {
  const FaultPoint* fault = random.OneIn(7) ? nullptr : &random.Pick(kFaultPoints);
  const HRESULT hr = random.OneIn(3) ? static_cast<HRESULT>(random.Next32() | 0x80000000u) : random.Pick(kFailures);
  if (fault) ++faults;
  ::testing::AssertionResult result = bench.Initialize(object, fault, hr);
  if (!result) return result << " (Initialize with " << (fault ? Describe(*fault, hr) : "no fault") << ")";
  for (unsigned renders = 1 + random.Below(2); renders > 0; --renders) {
    result = bench.Render(object);
    if (!result) return result;
  }
  return result;
}

TEST(InitializeFaults, ManyRoundsOnOneObject) {
  Random random(kSeed);
  FaultBench bench(Library());
  const size_t object = bench.AddObject();
  unsigned faults = 0;
  for (unsigned round = 0; round < kRounds; ++round)
    ASSERT_TRUE(RandomRound(bench, object, random, faults))
        << "seed 0x" << std::hex << kSeed << std::dec << ", round " << round;
  ASSERT_TRUE(bench.DestroyAll());
  std::cout << kRounds << " rounds on one object, " << faults << " of them failing; " << bench.device().Created().size()
            << " device objects created\n";
}

// Objects are destroyed and replaced at random, so that destruction meets
// objects in every state.
TEST(InitializeFaults, ManyRoundsOnManyObjects) {
  Random random(kSeed + 1);
  FaultBench bench(Library());
  for (unsigned i = 0; i < kObjects; ++i) bench.AddObject();
  unsigned faults = 0, replaced = 0;
  for (unsigned round = 0; round < kRounds; ++round) {
    const size_t object = random.Below(kObjects);
    ASSERT_TRUE(RandomRound(bench, object, random, faults))
        << "seed 0x" << std::hex << (kSeed + 1) << std::dec << ", round " << round;
    if (random.OneIn(16)) {
      ASSERT_TRUE(bench.Destroy(random.Below(kObjects))) << "round " << round;
      bench.AddObject();
      ++replaced;
    }
  }
  ASSERT_TRUE(bench.DestroyAll());
  std::cout << kRounds << " rounds on " << kObjects << " objects, " << faults << " of them failing, " << replaced
            << " objects replaced; " << bench.device().Created().size() << " device objects created\n";
}

}  // namespace
}  // namespace vistrel_test
