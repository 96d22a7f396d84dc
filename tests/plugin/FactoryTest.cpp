#include <gtest/gtest.h>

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

TEST(Factory, DeletingDestructorReturnsTheObjectsAddress) {
  PluginLibrary library;
  IRenderingPipelinePlugin* plugin = library.Create().release();
  const void* address = plugin;
  EXPECT_EQ(plugin->ScalarDeletingDestructor(1), address);
}

}  // namespace
}  // namespace vistrel_test
