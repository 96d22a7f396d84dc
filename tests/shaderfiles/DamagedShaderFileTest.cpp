// Damaged shader files on a real device. Each case runs in an isolated host
// whose directory holds the damaged GeneralVertexShader.cso and
// GeneralPixelShader.cso. There Initialize must fail, Render must refuse,
// and once the good files replace the damaged ones the same object must
// initialize and draw; destroying it gives back every device reference.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "BadShaderFiles.h"
#include "IsolatedHost.h"
#include "PluginLibrary.h"
#include "RealDevice.h"

namespace vistrel_test {
namespace {

constexpr const wchar_t* kGoodPrefix = L"good-";
constexpr uint32_t kGrey = 0xFF808080u;

struct DamageCase {
  const char* name;
  Content vertexShader;
  Content pixelShader;
};

const DamageCase kCases[] = {
    {"EmptyVertexShader", Content::kEmpty, Content::kGood},
    {"EmptyPixelShader", Content::kGood, Content::kEmpty},
    {"RandomVertexShader", Content::kRandom, Content::kGood},
    {"RandomPixelShader", Content::kGood, Content::kRandom},
    {"TruncatedVertexShader", Content::kFirstHalf, Content::kGood},
    {"TruncatedPixelShader", Content::kGood, Content::kFirstHalf},
    {"PixelShaderAsVertexShader", Content::kOtherStage, Content::kGood},
    {"VertexShaderAsPixelShader", Content::kGood, Content::kOtherStage},
    {"BothStagesSwapped", Content::kOtherStage, Content::kOtherStage},
    {"VertexShaderInputsDoNotMatchTheLayout", Content::kMismatchedInputs, Content::kGood},
};

class DamagedShaderFiles : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedShaderFiles, FailInitializeAndRecoverOnceReplaced) {
  const DamageCase& c = GetParam();
  const std::vector<uint8_t> vertexShader = BuiltFile(kVertexShaderFile);
  const std::vector<uint8_t> pixelShader = BuiltFile(kPixelShaderFile);
  IsolatedHost host;
  ASSERT_TRUE(PutShaderFile(host.PathOf(kVertexShaderFile), c.vertexShader, vertexShader, pixelShader));
  ASSERT_TRUE(PutShaderFile(host.PathOf(kPixelShaderFile), c.pixelShader, pixelShader, vertexShader));
  host.WriteFile(std::wstring(kGoodPrefix) + kVertexShaderFile, vertexShader);
  host.WriteFile(std::wstring(kGoodPrefix) + kPixelShaderFile, pixelShader);

  const ChildRun run = host.Run("DamagedShaderFilesChild.DISABLED_FailThenRecover", c.name);
  ASSERT_TRUE(run.Passed()) << run.output;
  const size_t line = run.output.find("Initialize returned");
  if (line != std::string::npos)
    std::cout << c.name << ": " << run.output.substr(line, run.output.find('\n', line) - line) << "\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedShaderFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Hex(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// The child, in the isolated host's directory.
TEST(DamagedShaderFilesChild, DISABLED_FailThenRecover) {
  ASSERT_FALSE(IsolatedScenario().empty()) << "runs only in an isolated host";
  RealDevice real;
  real.device->ClearState();
  const ULONG startCount = ReferenceCount(real.device.Get());
  {
    const PluginLibrary library;
    PluginPtr plugin = library.Create();
    plugin->SetImageSize(RealDevice::kSourceSize, RealDevice::kSourceSize);
    plugin->SetViewParams(1.0f, 0, 0, 0, 0, 0.0f);

    const HRESULT damaged = plugin->Initialize(real.device.Get());
    std::cout << "Initialize returned " << Hex(damaged) << "\n";
    EXPECT_TRUE(FAILED(damaged)) << "Initialize returned " << Hex(damaged) << " with the damaged files";
    EXPECT_EQ(real.Render(*plugin), E_FAIL) << "Render after the failed Initialize";

    for (const wchar_t* name : {kVertexShaderFile, kPixelShaderFile}) {
      const std::wstring good = JoinPath(ExecutableDirectory(), std::wstring(kGoodPrefix) + name);
      CopyFileTo(good, JoinPath(ExecutableDirectory(), name));
    }
    ASSERT_EQ(plugin->Initialize(real.device.Get()), S_OK) << "Initialize with the good files";
    ASSERT_EQ(real.Render(*plugin), S_OK);
    EXPECT_EQ(real.CentrePixel(), kGrey) << "the frame shows the source";
  }
  real.device->ClearState();
  EXPECT_EQ(ReferenceCount(real.device.Get()), startCount) << "the device's reference count is back where it started";
}

}  // namespace
}  // namespace vistrel_test
