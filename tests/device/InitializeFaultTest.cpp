// Initialize with each of its device creation calls failing, on fresh and on
// working objects, then over thousands of random rounds on one object and on
// many. After every step the result, what Render does and which device
// objects are alive must match what each object holds (HeldAfterFailure):
//   - a failure in the buffers leaves everything the object held before, so
//     an object that could render still renders;
//   - a failure after the buffers leaves only the new buffers: Render fails
//     until an Initialize succeeds.
// The device's HRESULT comes back unchanged, and every device object is
// released exactly once.
#include <gtest/gtest.h>

#include <iostream>
#include <ostream>
#include <string>
#include <tuple>

#include "FaultBench.h"
#include "Random.h"

namespace vistrel_test {
namespace {

struct Failure {
  const char* name;
  HRESULT hr;
};

const Failure kFailures[] = {
    {"OutOfMemory", E_OUTOFMEMORY},
    {"InvalidArg", E_INVALIDARG},
    {"Fail", E_FAIL},
    {"NotImpl", E_NOTIMPL},
    {"AccessDenied", E_ACCESSDENIED},
    {"DeviceRemoved", DXGI_ERROR_DEVICE_REMOVED},
    {"DeviceHung", DXGI_ERROR_DEVICE_HUNG},
    {"DeviceReset", DXGI_ERROR_DEVICE_RESET},
    {"DriverInternalError", DXGI_ERROR_DRIVER_INTERNAL_ERROR},
    {"TooManyUniqueStateObjects", D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS},
    {"SeverityBitAlone", static_cast<HRESULT>(0x80000000)},
    {"AllBits", static_cast<HRESULT>(0xFFFFFFFF)},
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

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.name; }

// Each creation call failing with each failure, on a fresh object or on one
// that has initialized before.
using FailureCase = std::tuple<FaultPoint, Failure, bool>;

class CreationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CreationFailure, PassesTheResultOnAndKeepsWhatTheStepLeaves) {
  const auto& [point, failure, afterSuccess] = GetParam();
  FaultBench bench(Library());
  const size_t object = bench.AddObject();
  if (afterSuccess) {
    ASSERT_TRUE(bench.Initialize(object, nullptr, S_OK));
    ASSERT_TRUE(bench.Render(object));
  }
  ASSERT_TRUE(bench.Initialize(object, &point, failure.hr));
  // The names the device gives the objects of each Initialize.
  if (point.InBuffers()) {
    EXPECT_EQ(bench.Held(object).Held(), afterSuccess ? MadeByInitialize(1).All() : std::vector<std::string>{});
  } else {
    EXPECT_EQ(bench.Held(object).Held(), MadeByInitialize(afterSuccess ? 2 : 1).Buffers());
  }
  ASSERT_TRUE(bench.Render(object));
  ASSERT_TRUE(bench.Initialize(object, &point, failure.hr)) << "failing twice in a row";
  ASSERT_TRUE(bench.Render(object));
  ASSERT_TRUE(bench.Initialize(object, nullptr, S_OK)) << "a later Initialize recovers";
  EXPECT_TRUE(bench.Held(object).Complete());
  ASSERT_TRUE(bench.Render(object));
  ASSERT_TRUE(bench.DestroyAll());
}

INSTANTIATE_TEST_SUITE_P(Cases, CreationFailure,
                         ::testing::Combine(::testing::ValuesIn(kFaultPoints), ::testing::ValuesIn(kFailures),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name +
                                  (std::get<2>(info.param) ? "AfterSuccess" : "Fresh");
                         });

// One random round: an Initialize of `object` that fails at a random call
// with a random failure six times in seven, then one or two Renders.
::testing::AssertionResult RandomRound(FaultBench& bench, size_t object, Random& random, unsigned& faults) {
  const FaultPoint* fault = random.OneIn(7) ? nullptr : &random.Pick(kFaultPoints);
  const HRESULT hr = random.OneIn(3) ? static_cast<HRESULT>(random.Next32() | 0x80000000u) : random.Pick(kFailures).hr;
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
