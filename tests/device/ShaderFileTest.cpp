// Initialize when a shader file beside the host is missing, empty, a
// directory, too large to read into a 32-bit process, or of 4 GiB or more
// (larger than the plug-in reads in any process); on a fresh object
// and on one that has initialized before. Each case runs in a host copy of
// its own (IsolatedHost), since the plug-in reads the files beside the
// executable. The object keeps only the buffers this call made, Render is
// refused, and every device object is released exactly once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "IsolatedHost.h"
#include "PluginOnDevice.h"
#include "TestFiles.h"

namespace vistrel_test {
namespace {

constexpr const wchar_t* kVertexFile = L"GeneralVertexShader.cso";
constexpr const wchar_t* kPixelFile = L"GeneralPixelShader.cso";
// Beyond what a 32-bit process can hold in one vector; a 64-bit process
// reads it whole, so its case is the 32-bit build's alone.
constexpr uint64_t kTooLarge = 0xA0000000ull;  // 2.5 GiB
// A size whose low 32 bits alone would read as a 5-byte file.
constexpr uint64_t kOver4GiB = 0x100000005ull;  // 4 GiB + 5
constexpr const char* kNoRoom = "the file system cannot hold a sparse file that large here";

enum class FileFault { kMissing, kEmpty, kDirectory, kTooLarge, kOver4GiB };

struct FileCase {
  const char* name;
  const wchar_t* file;
  FileFault fault;
  Result expected;
  // The creation calls the failing Initialize makes after its three buffers.
  std::vector<std::string> afterBuffers;
};

const std::string kLayout = "CreateInputLayout", kVertex = "CreateVertexShader", kPixel = "CreatePixelShader";

// An empty file reaches the device as zero bytes of byte code, which the
// device refuses.
const FileCase kCases[] = {
    {"VertexShaderMissing", kVertexFile, FileFault::kMissing, E_FAIL, {}},
    {"VertexShaderEmpty", kVertexFile, FileFault::kEmpty, E_INVALIDARG, {kLayout}},
    {"VertexShaderIsADirectory", kVertexFile, FileFault::kDirectory, E_FAIL, {}},
#if !defined(_WIN64)
    {"VertexShaderTooLarge", kVertexFile, FileFault::kTooLarge, E_OUTOFMEMORY, {}},
#endif
    {"VertexShaderOver4GiB", kVertexFile, FileFault::kOver4GiB, E_FAIL, {}},
    {"PixelShaderMissing", kPixelFile, FileFault::kMissing, E_FAIL, {kLayout, kVertex}},
    {"PixelShaderEmpty", kPixelFile, FileFault::kEmpty, E_INVALIDARG, {kLayout, kVertex, kPixel}},
    {"PixelShaderIsADirectory", kPixelFile, FileFault::kDirectory, E_FAIL, {kLayout, kVertex}},
#if !defined(_WIN64)
    {"PixelShaderTooLarge", kPixelFile, FileFault::kTooLarge, E_OUTOFMEMORY, {kLayout, kVertex}},
#endif
    {"PixelShaderOver4GiB", kPixelFile, FileFault::kOver4GiB, E_FAIL, {kLayout, kVertex}},
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

using ShaderFileCase = std::tuple<FileCase, bool>;  // and whether an Initialize succeeded before

std::string ScenarioName(const ShaderFileCase& c) {
  return std::string(std::get<0>(c).name) + (std::get<1>(c) ? "AfterSuccess" : "Fresh");
}

// Puts the fault in place of the case's shader file in `directory`; false
// when the file system cannot hold the too large file.
bool BreakShaderFile(const std::wstring& directory, const FileCase& c) {
  const std::wstring path = JoinPath(directory, c.file);
  RemoveFile(path);
  switch (c.fault) {
    case FileFault::kMissing:
      return true;
    case FileFault::kEmpty:
      WriteFileBytes(path, {});
      return true;
    case FileFault::kDirectory:
      if (!CreateDirectoryW(path.c_str(), nullptr)) throw Win32Error("CreateDirectoryW", path);
      return true;
    case FileFault::kTooLarge:
      return WriteSparseFile(path, kTooLarge);
    case FileFault::kOver4GiB:
      return WriteSparseFile(path, kOver4GiB);
  }
  return false;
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
  host.CopyFromTestDirectory(kVertexFile);
  host.CopyFromTestDirectory(kPixelFile);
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
  if (c.fault == FileFault::kEmpty && !calls.empty()) {
    EXPECT_TRUE(EndsWith(calls.back(), ", 0) -> E_INVALIDARG")) << "zero bytes of byte code: " << calls.back();
  }

  // Whatever this call made besides its buffers, and all the object held
  // before, is released.
  const std::vector<std::string> newBuffers = MadeByInitialize(afterSuccess ? 2 : 1).Buffers();
  EXPECT_EQ(p.device.Outstanding(), newBuffers);
  for (const std::string& name : newBuffers) EXPECT_EQ(p.device.RefCount(name), 1) << name;

  const Frame frame = p.Render();
  EXPECT_EQ(frame.result, E_FAIL);
  EXPECT_EQ(frame.calls, RefusedFrameCalls());

  p.plugin.reset();
  EXPECT_TRUE(EverythingReleased(p.device));
}

}  // namespace
}  // namespace vistrel_test
