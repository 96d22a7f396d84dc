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
#include <stdexcept>
#include <string>
#include <vector>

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
  IsolatedHost() : directory_(MakeUniqueDirectory()) {
    try {
      executable_ = JoinPath(directory_, FileNameOf(ExecutablePath()));
      Copy(ExecutablePath(), executable_);
      CopyFromTestDirectory(L"Vistrel.dll");
    } catch (...) {
      RemoveTree(directory_);
      throw;
    }
  }
  IsolatedHost(const IsolatedHost&) = delete;
  IsolatedHost& operator=(const IsolatedHost&) = delete;
  ~IsolatedHost() { RemoveTree(directory_); }

  const std::wstring& Directory() const { return directory_; }
  std::wstring PathOf(const std::wstring& name) const { return JoinPath(directory_, name); }

  // Copies the file of that name from beside the running program.
  void CopyFromTestDirectory(const std::wstring& name) const {
    Copy(JoinPath(ExecutableDirectory(), name), PathOf(name));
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

      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = output.get();
      startup.hStdError = output.get();
      std::wstring commandLine = L"\"" + executable_ + L"\" --gtest_also_run_disabled_tests --gtest_color=no " +
                                 L"--gtest_filter=" + Widen(childTest);
      PROCESS_INFORMATION process = {};
      // The child inherits the environment, so the scenario is set for the
      // duration of the call only.
      SetEnvironmentVariableW(kScenarioVariable, Widen(scenario).c_str());
      const BOOL started = CreateProcessW(executable_.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                          nullptr, directory_.c_str(), &startup, &process);
      SetEnvironmentVariableW(kScenarioVariable, nullptr);
      if (!started) throw Win32Error("CreateProcessW", executable_);
      ScopedHandle processHandle(process.hProcess);
      ScopedHandle threadHandle(process.hThread);

      if (WaitForSingleObject(process.hProcess, timeoutSeconds * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        run.output = "[isolated host] the child did not finish in " + std::to_string(timeoutSeconds) +
                     " s and was stopped\n";
      }
      GetExitCodeProcess(process.hProcess, &run.exitCode);
    }
    const std::vector<uint8_t> written = ReadFileBytes(outputPath);
    run.output.insert(0, std::string(written.begin(), written.end()));
    return run;
  }

 private:
  static void Copy(const std::wstring& from, const std::wstring& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) throw Win32Error("CopyFileW", from);
  }

  // A new directory in the temporary folder, named by process and count so
  // that concurrent test programs never share one.
  static std::wstring MakeUniqueDirectory() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) throw Win32Error("GetTempPathW", L"");
    const std::wstring base =
        std::wstring(temp, length) + kHostDirectoryPrefix + std::to_wstring(GetCurrentProcessId());
    static unsigned count = 0;
    for (;;) {
      const std::wstring directory = base + L"-" + std::to_wstring(++count);
      if (CreateDirectoryW(directory.c_str(), nullptr)) return directory;
      if (GetLastError() != ERROR_ALREADY_EXISTS) throw Win32Error("CreateDirectoryW", directory);
    }
  }

  std::wstring directory_;
  std::wstring executable_;
};

}  // namespace vistrel_test
