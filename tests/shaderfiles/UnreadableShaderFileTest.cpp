// Initialize on a recording device when a shader file beside the host is
// missing, empty, a directory, too large to read into a 32-bit process, or of
// 4 GiB or more (larger than the plug-in reads in any process); on a fresh
// object and on one that has initialized before. Each case runs in a host
// copy of its own (IsolatedHost), since the plug-in reads the files beside
// the executable. The device's calls stop where the file is needed, the
// object keeps only the buffers this call made (HeldAfterFailure), Render is
// refused, and every device object is released exactly once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "BadShaderFiles.h"
#include "IsolatedHost.h"
#include "PluginOnDevice.h"

namespace vistrel_test {
namespace {

struct FileCase {
  const char* name;
  const wchar_t* file;
  Content content;
  Result expected;
  // The creation calls the failing Initialize makes after its three buffers.
  std::vector<std::string> afterBuffers;
};

const std::string kLayout = "CreateInputLayout", kVertex = "CreateVertexShader", kPixel = "CreatePixelShader";

// An empty file reaches the device as zero bytes of byte code, which the
// device refuses. A 64-bit process reads the too large file whole, so its
// case is the 32-bit build's alone.
const FileCase kCases[] = {
    {"VertexShaderMissing", kVertexShaderFile, Content::kMissing, E_FAIL, {}},
    {"VertexShaderEmpty", kVertexShaderFile, Content::kEmpty, E_INVALIDARG, {kLayout}},
    {"VertexShaderIsADirectory", kVertexShaderFile, Content::kDirectory, E_FAIL, {}},
#if !defined(_WIN64)
    {"VertexShaderTooLarge", kVertexShaderFile, Content::kTooLarge, E_OUTOFMEMORY, {}},
#endif
    {"VertexShaderOver4GiB", kVertexShaderFile, Content::kOver4GiB, E_FAIL, {}},
    {"PixelShaderMissing", kPixelShaderFile, Content::kMissing, E_FAIL, {kLayout, kVertex}},
    {"PixelShaderEmpty", kPixelShaderFile, Content::kEmpty, E_INVALIDARG, {kLayout, kVertex, kPixel}},
    {"PixelShaderIsADirectory", kPixelShaderFile, Content::kDirectory, E_FAIL, {kLayout, kVertex}},
#if !defined(_WIN64)
    {"PixelShaderTooLarge", kPixelShaderFile, Content::kTooLarge, E_OUTOFMEMORY, {kLayout, kVertex}},
#endif
    {"PixelShaderOver4GiB", kPixelShaderFile, Content::kOver4GiB, E_FAIL, {kLayout, kVertex}},
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

using ShaderFileCase = std::tuple<FileCase, bool>;  // and whether an Initialize succeeded before

std::string ScenarioName(const ShaderFileCase& c) {
  return std::string(std::get<0>(c).name) + (std::get<1>(c) ? "AfterSuccess" : "Fresh");
}

// Puts the case's fault in place of its shader file in `directory`; false
// when the file system cannot hold the too large file.
bool BreakShaderFile(const std::wstring& directory, const FileCase& c) {
  return PutShaderFile(JoinPath(directory, c.file), c.content, {}, {});
}

std::vector<std::string> MethodNames(const std::vector<std::string>& calls) {
  std::vector<std::string> names;
  for (const std::string& call : calls) names.push_back(call.substr(0, call.find('(')));
  return names;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ShaderFile : public ::testing::TestWithParam<ShaderFileCase> {};

TEST_P(ShaderFile, FailsAndLeavesOnlyTheNewBuffers) {
  const auto& [c, afterSuccess] = GetParam();
  IsolatedHost host;
  host.CopyFromTestDirectory(kVertexShaderFile);
  host.CopyFromTestDirectory(kPixelShaderFile);
  // After a success the child breaks the file itself, between its calls.
  if (!afterSuccess && !BreakShaderFile(host.Directory(), c)) GTEST_SKIP() << kNoRoom;
  const ChildRun run = host.Run("ShaderFileChild.DISABLED_Run", ScenarioName(GetParam()));
  if (run.Skipped()) GTEST_SKIP() << run.output;
  EXPECT_TRUE(run.Passed()) << "exit code " << run.exitCode << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShaderFile, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<ShaderFileCase>& info) {
                           return ScenarioName(info.param);
                         });

// Run only in an isolated host, by the test above.
TEST(ShaderFileChild, DISABLED_Run) {
  const std::string scenario = IsolatedScenario();
  ASSERT_FALSE(scenario.empty()) << "runs only as the child of a ShaderFile test";
  const FileCase* found = nullptr;
  bool afterSuccess = false;
  for (const FileCase& c : kCases) {
    for (bool after : {false, true}) {
      if (ScenarioName({c, after}) == scenario) {
        found = &c;
        afterSuccess = after;
      }
    }
  }
  ASSERT_NE(found, nullptr) << "no scenario " << scenario;
  const FileCase& c = *found;

  PluginOnDevice p;
  if (afterSuccess) {
    ASSERT_EQ(p.Initialize(), S_OK);
    if (!BreakShaderFile(ExecutableDirectory(), c)) GTEST_SKIP() << kNoRoom;
  }
  const size_t first = p.device.Calls().size();
  EXPECT_EQ(p.Initialize(), c.expected);
  const std::vector<std::string> calls = p.device.CallsSince(first);
  std::vector<std::string> creations = {"CreateBuffer", "CreateBuffer", "CreateBuffer"};
  creations.insert(creations.end(), c.afterBuffers.begin(), c.afterBuffers.end());
  EXPECT_EQ(MethodNames(calls), creations) << Join(calls);
  if (c.content == Content::kEmpty && !calls.empty()) {
    EXPECT_TRUE(EndsWith(calls.back(), ", 0) -> E_INVALIDARG")) << "zero bytes of byte code: " << calls.back();
  }

  // Whatever this call made besides its buffers, and all the object held
  // before, is released.
  const DrawObjects before = afterSuccess ? MadeByInitialize(1) : DrawObjects{};
  const std::vector<std::string> held =
      HeldAfterFailure(before, MadeByInitialize(afterSuccess ? 2 : 1), /*failedInBuffers=*/false).Held();
  EXPECT_EQ(p.device.Outstanding(), held);
  for (const std::string& name : held) EXPECT_EQ(p.device.RefCount(name), 1) << name;

  const Frame frame = p.Render();
  EXPECT_EQ(frame.result, E_FAIL);
  EXPECT_EQ(frame.calls, RefusedFrameCalls());

  p.plugin.reset();
  EXPECT_TRUE(EverythingReleased(p.device));
}

}  // namespace
}  // namespace vistrel_test
