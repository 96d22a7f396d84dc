// Plug-in objects created, configured and destroyed one after another: over a
// few hundred cycles the DLL frees exactly what it allocates, and over a
// million the process's memory and handle count stay flat. The DLL is
// Vistrel.dll, or the one VISTREL_ENDURANCE_PLUGIN names: a faulty one that
// these tests must fail on (faulty-plugin-caught.sh).
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "AllocationCounter.h"
#include "PluginLibrary.h"
#include "ProcessUsageCheck.h"

namespace vistrel_test {
namespace {

constexpr unsigned kWarmUpCycles = 20000;
constexpr unsigned kCycles = 1000000;
// Far below what a leak of one small allocation per cycle would add (16 MB
// and more over kCycles), far above the allocator's own wobble.
constexpr int64_t kMemoryTolerance = 2 << 20;
constexpr int64_t kHandleTolerance = 4;
constexpr unsigned kCountedCycles = 300;

std::wstring PluginUnderTest() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"VISTREL_ENDURANCE_PLUGIN", path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring(L"Vistrel.dll") : std::wstring(path, length);
}

void Cycle(CreateConverterObjectFunction create, unsigned i) {
  IRenderingPipelinePlugin* plugin = nullptr;
  if (create(&plugin) != 1 || plugin == nullptr) throw std::runtime_error("CreateConverterObject failed");
  plugin->SetImageSize(640 + i % 7, 480);
  plugin->SetViewParams(2.0f, 0, 0, 0, 0, 0.5f);
  plugin->SetViewParams(2.0f, 0, static_cast<int32_t>(i % 50), 3, 1, 0.5f);
  plugin->SetViewParams(1.5f, 0, 7, static_cast<int32_t>(i % 30), 1, 0.25f);
  DestroyRenderingPipelinePlugin(plugin);
}

// Counted call by call, so that one block kept per cycle shows where the
// memory figure above would need tens of thousands of cycles to move.
TEST(Endurance, EachCycleFreesExactlyWhatItAllocates) {
  const PluginLibrary library(PluginUnderTest());
  Cycle(library.factory(), 0);  // anything made once per process is made here
  AllocationCounter counter(library.module());
  ASSERT_TRUE(counter.Hooks("malloc") && counter.Hooks("free")) << "Vistrel.dll's allocations cannot be counted";
  for (unsigned i = 0; i < kCountedCycles; ++i) Cycle(library.factory(), i);
  std::cout << kCountedCycles << " cycles: " << counter.Allocations() << " allocations, " << counter.Frees()
            << " frees\n";
  EXPECT_GE(counter.Allocations(), static_cast<long>(kCountedCycles)) << "every object is allocated";
  EXPECT_EQ(counter.Allocations(), counter.Frees());
}

TEST(Endurance, AMillionObjectsLeaveMemoryAndHandlesFlat) {
  ASSERT_TRUE(ProcessUsageIsMeasurable());
  const PluginLibrary library(PluginUnderTest());
  for (unsigned i = 0; i < kWarmUpCycles; ++i) Cycle(library.factory(), i);
  const ProcessUsage before = MeasureProcessUsage();
  for (unsigned i = 0; i < kCycles; ++i) Cycle(library.factory(), i);
  const ProcessUsage after = MeasureProcessUsage();

  std::cout << kCycles << " create/configure/destroy cycles after " << kWarmUpCycles << " warm-up cycles\n"
            << "  before: " << before << "\n  after:  " << after << "\n";
  RecordProperty("private_bytes_growth", static_cast<int>(after.privateBytes - before.privateBytes));
  RecordProperty("handle_growth", static_cast<int>(after.handles - before.handles));
  EXPECT_LE(after.privateBytes - before.privateBytes, kMemoryTolerance);
  EXPECT_LE(after.handles - before.handles, kHandleTolerance);
}

}  // namespace
}  // namespace vistrel_test
