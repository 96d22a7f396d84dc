#include <gtest/gtest.h>

#include <cstdint>

#include "AllocationCounter.h"
#include "PluginLibrary.h"

namespace vistrel_test {
namespace {

TEST(Factory, NullOutReturnsZero) {
  PluginLibrary library;
  EXPECT_EQ(library.factory()(nullptr), 0);
}

TEST(Factory, WritesOutOnlyOnSuccessAndGivesDistinctObjects) {
  PluginLibrary library;
  IRenderingPipelinePlugin* first = nullptr;
  IRenderingPipelinePlugin* second = nullptr;
  ASSERT_EQ(library.factory()(&first), 1);
  ASSERT_EQ(library.factory()(&second), 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  DestroyRenderingPipelinePlugin(first);
  DestroyRenderingPipelinePlugin(second);
}

// The object's allocation fails inside the DLL (through its C runtime
// imports) while the rest of the process allocates as usual.
TEST(Factory, OutOfMemoryReturnsZeroAndLeavesOutUnchanged) {
  PluginLibrary library;
  AllocationCounter counter(GetModuleHandleW(L"Vistrel.dll"));
  ASSERT_TRUE(counter.Hooks("malloc")) << "Vistrel.dll imports no malloc: its allocation could not be made to fail";
  // Never dereferenced: only compared, to see that the factory did not write.
  IRenderingPipelinePlugin* const sentinel = reinterpret_cast<IRenderingPipelinePlugin*>(uintptr_t{0x5E47});
  IRenderingPipelinePlugin* out = sentinel;

  counter.FailNextAllocations(1);
  EXPECT_EQ(library.factory()(&out), 0);
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(counter.FailuresLeft(), 0) << "the factory allocated nothing, so nothing was made to fail";

  // With memory back, the same call succeeds.
  ASSERT_EQ(library.factory()(&out), 1);
  ASSERT_NE(out, sentinel);
  ASSERT_NE(out, nullptr);
  DestroyRenderingPipelinePlugin(out);
}

// Memory runs out for good: every allocation the DLL tries fails, so nothing
// is left for reporting the failure with an exception either.
TEST(Factory, ExhaustedMemoryReturnsZeroWithoutCrashing) {
  PluginLibrary library;
  AllocationCounter counter(GetModuleHandleW(L"Vistrel.dll"));
  ASSERT_TRUE(counter.Hooks("malloc"));
  IRenderingPipelinePlugin* const sentinel = reinterpret_cast<IRenderingPipelinePlugin*>(uintptr_t{0x5E47});
  IRenderingPipelinePlugin* out = sentinel;

  constexpr long kFailures = 1000;
  counter.FailNextAllocations(kFailures);
  EXPECT_EQ(library.factory()(&out), 0);
  EXPECT_EQ(out, sentinel);
  EXPECT_LT(counter.FailuresLeft(), kFailures) << "the factory allocated nothing, so nothing was made to fail";
  counter.FailNextAllocations(0);

  ASSERT_EQ(library.factory()(&out), 1);
  DestroyRenderingPipelinePlugin(out);
}

// With its memory filled once freed, as a debugging heap does: a destructor
// that still read the object after freeing it would crash here.
TEST(Factory, DeletingDestructorReturnsTheObjectsAddress) {
  PluginLibrary library;
  AllocationCounter freedMemoryFilled(GetModuleHandleW(L"Vistrel.dll"));
  IRenderingPipelinePlugin* plugin = library.Create().release();
  const void* address = plugin;
  EXPECT_EQ(plugin->ScalarDeletingDestructor(1), address);
  EXPECT_GT(freedMemoryFilled.FilledBytes(), 0) << "the object's memory was not filled when freed";
}

}  // namespace
}  // namespace vistrel_test
