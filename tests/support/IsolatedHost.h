// IsolatedHost: runs one test of the running program as a host of its own, in
// a fresh directory holding a copy of the program, Vistrel.dll and only the
// files the test puts there. The plug-in reads its shader files from beside
// the host's executable; this is how a test chooses what it finds there.
//
// The parent test lays out the directory and runs a "child" test of the same
// program in it, naming a scenario. The child runs the scenario and checks it
// with its own assertions; the parent checks that exactly that one test ran
// and passed, and shows the child's output when it did not:
//
//   TEST(ShaderFiles, EmptyPixelShader) {               // the parent
//     IsolatedHost host;
//     host.CopyFromTestDirectory(L"GeneralVertexShader.cso");
//     host.WriteFile(L"GeneralPixelShader.cso", {});
//     const ChildRun run = host.Run("ShaderFilesChild.DISABLED_Run", "EmptyPixelShader");
//     EXPECT_TRUE(run.Passed()) << run.output;  // or run.Skipped(): GTEST_SKIP in the child
//   }
//
//   TEST(ShaderFilesChild, DISABLED_Run) {              // the child
//     ASSERT_EQ(IsolatedScenario(), "EmptyPixelShader");
//     ...
//   }
//
// The DISABLED_ prefix keeps the child out of ordinary runs; Run asks for it
// by name. Other files go in with TestFiles.h and PathOf, e.g.
// WriteSparseFile(host.PathOf(L"GeneralVertexShader.cso"), size). The
// directory goes, with everything in it, when the host does.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDirectory.h"
#include "TestFiles.h"

namespace vistrel_test {

constexpr const wchar_t* kScenarioVariable = L"VISTREL_ISOLATED_SCENARIO";
constexpr const wchar_t* kHostDirectoryPrefix = L"vistrel-host-";

// The scenario the parent named, or "" outside a child run. A program run
// from anywhere but an isolated host's directory is never a child, so a
// child's scenario cannot touch the build's own files.
inline std::string IsolatedScenario() {
  if (FileNameOf(ExecutableDirectory()).rfind(kHostDirectoryPrefix, 0) != 0) return "";
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(kScenarioVariable, value, 256);
  return length == 0 || length >= 256 ? std::string() : Narrow(std::wstring(value, length));
}

// How a child run ended.
struct ChildRun {
  DWORD exitCode = 0;
  std::string output;  // what it wrote to stdout and stderr

  // Exactly one test ran, and passed (a filter that matches nothing passes
  // with none).
  bool Passed() const { return exitCode == 0 && output.find("[  PASSED  ] 1 test.") != std::string::npos; }
  bool Skipped() const { return output.find("[  SKIPPED ] 1 test") != std::string::npos; }
};

class IsolatedHost {
 public:
  IsolatedHost()
      : directory_(nullptr, kHostDirectoryPrefix),
        executable_(JoinPath(directory_.path(), FileNameOf(ExecutablePath()))) {
    CopyFileTo(ExecutablePath(), executable_);
    CopyFromTestDirectory(L"Vistrel.dll");
  }
  IsolatedHost(const IsolatedHost&) = delete;
  IsolatedHost& operator=(const IsolatedHost&) = delete;

  const std::wstring& Directory() const { return directory_.path(); }
  std::wstring PathOf(const std::wstring& name) const { return directory_.File(name); }

  // Copies the file of that name from beside the running program.
  void CopyFromTestDirectory(const std::wstring& name) const {
    CopyFileTo(JoinPath(ExecutableDirectory(), name), PathOf(name));
  }
  void WriteFile(const std::wstring& name, const std::vector<uint8_t>& bytes) const {
    WriteFileBytes(PathOf(name), bytes);
  }

  // Runs the copy of the program with only `childTest` (e.g.
  // "Suite.DISABLED_Name") and `scenario` in IsolatedScenario(), and waits
  // for it; a child still running after `timeoutSeconds` is stopped.
  ChildRun Run(const std::string& childTest, const std::string& scenario, DWORD timeoutSeconds = 120) const {
    const std::wstring outputPath = PathOf(L"child-output.txt");
    ChildRun run;
    {
      SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
      ScopedHandle output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, CREATE_ALWAYS, 0, nullptr));
      if (!output.valid()) throw Win32Error("CreateFileW", outputPath);
      ProcessOptions options;
      options.directory = Directory();
      options.output = output.get();
      options.timeoutSeconds = timeoutSeconds;
      // The child inherits the environment, so the scenario is set for the
      // duration of the call only.
      SetEnvironmentVariableW(kScenarioVariable, Widen(scenario).c_str());
      ProcessEnd end;
      try {
        end = StartAndWait(executable_,
                           {L"--gtest_also_run_disabled_tests", L"--gtest_color=no", L"--gtest_filter=" + Widen(childTest)},
                           options);
      } catch (...) {
        SetEnvironmentVariableW(kScenarioVariable, nullptr);
        throw;
      }
      SetEnvironmentVariableW(kScenarioVariable, nullptr);
      run.exitCode = end.exitCode;
      if (end.stopped) {
        run.output = "[isolated host] the child did not finish in " + std::to_string(timeoutSeconds) +
                     " s and was stopped\n";
      }
    }
    const std::vector<uint8_t> written = ReadFileBytes(outputPath);
    run.output.insert(0, std::string(written.begin(), written.end()));
    return run;
  }

 private:
  TempDirectory directory_;  // removed, with everything in it, when the host goes
  std::wstring executable_;
};

}  // namespace vistrel_test
