// What the viewer tells its user and how it ends: the exit codes, the Failure
// every error becomes, and text on stdout and stderr.
#pragma once

#include <windows.h>

#include <string>

namespace vistrel_view {

// How the viewer fails: every error becomes a Failure carrying the process
// exit code and a message for stderr, caught once in wmain.

// The process exit codes, listed by --help.
enum ExitCode : int {
  kExitOk = 0,
  kExitBadOptions = 1,
  kExitBadImage = 2,
  kExitNoPlugin = 3,
  kExitNoDevice = 4,
  kExitInitializeFailed = 5,
  kExitRenderFailed = 6,
  kExitWriteFailed = 7,
  kExitOutOfMemory = 8,
};

struct Failure {
  ExitCode code;
  std::wstring message;
};

// "0x887A0004".
std::wstring HresultText(HRESULT hr);

// Throws Failure{code, what + " (HRESULT 0x...)"} when `hr` is a failure.
void ThrowIfFailed(HRESULT hr, ExitCode code, const std::wstring& what);

// For a file's failures: Failure{code, what + ": access denied"} or ": the
// disk is full" where `hr` says so, otherwise as ThrowIfFailed.
void ThrowIfFileFailed(HRESULT hr, ExitCode code, const std::wstring& what);

// Text for the user on stdout and stderr that reads right in any terminal: a
// console gets it as wide characters, a file or a pipe as UTF-8. (The C
// runtime's wide output turns non-ASCII characters into the ANSI code page,
// or drops them, and under Wine a Linux terminal sees the stream raw.)

void PrintToStdout(const std::wstring& text);
void PrintToStderr(const std::wstring& text);

}  // namespace vistrel_view
