// Vistrel.dll of the other architecture (the 64-bit DLL for this 32-bit test,
// or the 32-bit one for the 64-bit test), loaded as a host of this kind would
// try: Windows refuses it cleanly with ERROR_BAD_EXE_FORMAT, leaves nothing
// loaded, and the DLL of this kind loads as before. The build names the other
// DLL in VISTREL_OTHER_ARCH_DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "PluginLibrary.h"
#include "TestFiles.h"

namespace vistrel_test {
namespace {

constexpr Architecture kOtherArchitecture =
    kOwnArchitecture == Architecture::kX64 ? Architecture::kX86 : Architecture::kX64;

std::wstring OtherDllPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"VISTREL_OTHER_ARCH_DLL", path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

TEST(OtherArchitecture, DllIsOfTheOtherKind) {
  const std::wstring path = OtherDllPath();
  ASSERT_FALSE(path.empty()) << "VISTREL_OTHER_ARCH_DLL is not set";
  EXPECT_TRUE(ArchitectureOf(path) == kOtherArchitecture) << Narrow(path);
}

TEST(OtherArchitecture, LoadLibraryFailsWithBadExeFormat) {
  const std::wstring path = OtherDllPath();
  ASSERT_FALSE(path.empty()) << "VISTREL_OTHER_ARCH_DLL is not set";
  ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(path) << " does not exist";

  SetLastError(ERROR_SUCCESS);
  const HMODULE library = LoadLibraryW(path.c_str());
  const DWORD error = GetLastError();
  EXPECT_EQ(library, nullptr);
  if (library) FreeLibrary(library);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(GetModuleHandleW(L"Vistrel.dll"), nullptr) << "something of the refused DLL stays loaded";

  const HMODULE own = LoadLibraryW(JoinPath(ExecutableDirectory(), L"Vistrel.dll").c_str());
  ASSERT_NE(own, nullptr) << "this architecture's DLL no longer loads (error " << GetLastError() << ")";
  EXPECT_NE(GetProcAddress(own, "CreateConverterObject"), nullptr);
  FreeLibrary(own);
}

}  // namespace
}  // namespace vistrel_test
