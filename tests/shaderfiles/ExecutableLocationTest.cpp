// The files are looked for beside the process's executable, wherever it lies
// and however long its path, never beside Vistrel.dll. Copies of
// shaderfile_probe are started in other folders and report what they find.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDirectory.h"
#include "TestFiles.h"
#include "LibraryTypes.h"

namespace vistrel_test {
namespace {

const std::wstring kProbe = L"shaderfile_probe.exe";

std::wstring BuiltFile(const std::wstring& name) { return ExecutableDirectory() + L"\\" + name; }

std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(BesideTheExecutable, InThisProcessIsTheTestProgramsFolder) {
  vistrel::WideString executable, beside;
  ASSERT_EQ(vistrel::GetExecutablePath(executable), vistrel::Outcome::kDone);
  EXPECT_EQ(StringOf(executable), ExecutablePath());
  ASSERT_EQ(vistrel::BuildPathBesideExecutable(L"GeneralPixelShader.cso", beside), vistrel::Outcome::kDone);
  EXPECT_EQ(StringOf(beside), ExecutableDirectory() + L"\\GeneralPixelShader.cso");
  // The build puts the compiled shader there, as the host's folder has it.
  vistrel::ByteBuffer bytes;
  ASSERT_EQ(vistrel::ReadWholeFile(beside.c_str(), bytes), vistrel::Outcome::kDone);
  EXPECT_GT(bytes.size(), 4u);
}

// The plug-in DLL in one folder and the executable that loads it in another:
// the shader byte code it hands to the device is that of the files beside the
// executable.
struct PluginCase {
  const char* name;
  bool filesBesideExecutable;
  bool filesBesideDll;
  std::vector<std::wstring> expected;  // HRESULT, vertex then pixel byte code
};

class ShaderFilesOfThePlugin : public ::testing::TestWithParam<PluginCase> {};

void WriteShaderFiles(const TempDirectory& directory, const std::string& where) {
  WriteFileBytes(directory.File(L"GeneralVertexShader.cso"), Text("vertex shader beside the " + where));
  WriteFileBytes(directory.File(L"GeneralPixelShader.cso"), Text("pixel shader beside the " + where));
}

TEST_P(ShaderFilesOfThePlugin, ComeFromTheExecutablesFolder) {
  const PluginCase& c = GetParam();
  TempDirectory executableFolder, dllFolder;
  const std::wstring probe = executableFolder.File(kProbe), dll = dllFolder.File(L"Vistrel.dll");
  CopyFileTo(BuiltFile(kProbe), probe);
  CopyFileTo(BuiltFile(L"Vistrel.dll"), dll);
  if (c.filesBesideExecutable) WriteShaderFiles(executableFolder, "executable");
  if (c.filesBesideDll) WriteShaderFiles(dllFolder, "DLL");
  const std::wstring report = executableFolder.File(L"report.txt");

  ASSERT_EQ(RunProcess(probe, {L"plugin", dll, report}), 0u);
  EXPECT_EQ(ReadLines(report), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ShaderFilesOfThePlugin,
    ::testing::Values(
        PluginCase{"BesideBoth", true, true,
                   {L"0x00000000", L"vertex shader beside the executable", L"pixel shader beside the executable"}},
        PluginCase{"BesideTheExecutableOnly", true, false,
                   {L"0x00000000", L"vertex shader beside the executable", L"pixel shader beside the executable"}},
        PluginCase{"BesideTheDllOnly", false, true, {L"0x80004005", L"", L""}}),
    [](const ::testing::TestParamInfo<PluginCase>& info) { return std::string(info.param.name); });

// GetModuleFileNameW reports a path cut to its buffer by filling the buffer,
// so the cases sit at the sizes the buffer grows through (260, 520, 1040,
// 2080, 4160 characters) and on either side of MAX_PATH. Beyond some 4,000
// characters the path no longer fits Linux's path limit under Wine.
constexpr size_t kCut = MAX_PATH - 1;  // what a MAX_PATH buffer holds besides the zero

// Nested directories under `root` whose deepest one has a path of exactly
// `length` characters, which it returns. The first directory's name ends 50
// characters before kCut and the next names are 100 characters long, so no
// separator lies near kCut: a path cut there ends inside a directory name.
std::wstring MakeDeepDirectory(const std::wstring& root, size_t length) {
  std::wstring directory = root;
  size_t name = kCut - 50 - root.size() - 1;
  for (wchar_t letter = L'a'; directory.size() < length; letter = letter == L'z' ? L'a' : letter + 1) {
    const size_t room = length - directory.size() - 1;
    name = std::min(name, room);
    if (room - name == 1) --name;  // a last directory needs a separator and a character
    directory += L'\\';
    directory.append(name, letter);
    MakeDirectory(directory);
    name = 100;
  }
  return directory;
}

class LongExecutablePath : public ::testing::TestWithParam<size_t> {};

TEST_P(LongExecutablePath, FindsItsOwnFolder) {
  const size_t length = GetParam();
  TempDirectory root;
  ASSERT_LT(root.path().size(), kCut - 100) << "the temporary folder's path is too long for these cases";
  const std::wstring folder = MakeDeepDirectory(root.path(), length - kProbe.size() - 1);
  const std::wstring probe = folder + L"\\" + kProbe;
  ASSERT_EQ(probe.size(), length);
  if (length >= 300) {
    // The folder a path cut to kCut characters would name is an ancestor.
    ASSERT_LE(probe.find_last_of(L'\\', kCut - 1), folder.rfind(L'\\'));
  }
  CopyFileTo(BuiltFile(kProbe), probe);
  const std::wstring report = root.File(L"report.txt");

  ASSERT_EQ(RunProcess(probe, {L"paths", report}), 0u);
  EXPECT_EQ(ReadLines(report), (std::vector<std::wstring>{probe, folder + L"\\GeneralPixelShader.cso"}));
}

// Each allocation of the executable's path failed in turn: one buffer for a
// short path, one more for each time a longer one doubles it. Each failure
// reports running out of memory and leaves the caller's string as it was.
class ExecutablePathOutOfMemory : public ::testing::TestWithParam<size_t> {};

TEST_P(ExecutablePathOutOfMemory, IsReportedWithThePathLeftAsItWas) {
  const size_t length = GetParam();
  TempDirectory root;
  const std::wstring folder = MakeDeepDirectory(root.path(), length - kProbe.size() - 1);
  const std::wstring probe = folder + L"\\" + kProbe;
  ASSERT_EQ(probe.size(), length);
  CopyFileTo(BuiltFile(kProbe), probe);
  const std::wstring report = root.File(L"report.txt");

  ASSERT_EQ(RunProcess(probe, {L"path-out-of-memory", report}), 0u);
  size_t buffers = 1;
  for (size_t size = MAX_PATH; length >= size; size *= 2) ++buffers;
  std::vector<std::wstring> expected(buffers, L"out of memory");
  expected.push_back(probe);
  EXPECT_EQ(ReadLines(report), expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ExecutablePathOutOfMemory, ::testing::Values(100, 260, 1040),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "Characters" + std::to_string(info.param);
                         });

INSTANTIATE_TEST_SUITE_P(Lengths, LongExecutablePath,
                         ::testing::Values(100, 259, 260, 261, 300, 519, 520, 521, 1040, 2080, 2081, 3000),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "Characters" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace vistrel_test
