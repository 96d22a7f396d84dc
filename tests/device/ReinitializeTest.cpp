// A second successful Initialize replaces all six device objects: each old
// one is released exactly once, and frames draw with the new ones.
#include <gtest/gtest.h>

#include <string>

#include "PluginOnDevice.h"

namespace vistrel_test {
namespace {

TEST(Reinitialize, ReleasesTheFirstSixOnceAndDrawsWithTheSecond) {
  PluginOnDevice p;
  ASSERT_EQ(p.Initialize(), S_OK);
  ASSERT_EQ(p.Render().result, S_OK);
  const size_t first = p.device.Calls().size();
  ASSERT_EQ(p.Initialize(), S_OK);

  const DrawObjects second = MadeByInitialize(2);
  EXPECT_EQ(p.device.Created().size(), 12u);
  EXPECT_EQ(p.device.CallsSince(first).size(), 6u) << "six creation calls and nothing else";
  for (const std::string& name : MadeByInitialize(1).All()) EXPECT_EQ(p.device.RefCount(name), 0) << name;
  EXPECT_EQ(p.device.Outstanding(), second.All());
  for (const std::string& name : second.All()) EXPECT_EQ(p.device.RefCount(name), 1) << name;
  EXPECT_EQ(p.device.Errors(), std::vector<std::string>{});

  const Frame frame = p.Render(800, 600);
  EXPECT_EQ(frame.result, S_OK);
  EXPECT_EQ(frame.calls, FrameCalls(second, 800, 600));

  p.plugin.reset();
  EXPECT_TRUE(EverythingReleased(p.device));
}

}  // namespace
}  // namespace vistrel_test
