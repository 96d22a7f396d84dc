// Starts a program as a child process and waits for it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vistrel_test {

struct ProcessOptions {
  std::wstring directory;   // where the child starts; empty: this process's directory
  HANDLE output = nullptr;  // an inheritable handle for its stdout and stderr; null: none handed over
  DWORD timeoutSeconds = 60;
};

struct ProcessEnd {
  DWORD exitCode = 0;
  bool stopped = false;  // still running after the timeout, so ended by the parent
};

// Runs `executable` (a full path of any length; beyond MAX_PATH characters
// with the default options only) with `arguments`, each of which must hold no
// '"' and not end in '\', and waits for it. A child still running after the
// timeout is ended and reported as stopped. Throws std::runtime_error when it
// cannot be started.
ProcessEnd StartAndWait(const std::wstring& executable, const std::vector<std::wstring>& arguments,
                        const ProcessOptions& options);

// The same with the default options; returns the exit code, and throws when
// the child has not ended in a minute.
unsigned long RunProcess(const std::wstring& executable, const std::vector<std::wstring>& arguments);

}  // namespace vistrel_test
