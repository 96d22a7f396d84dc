// What the viewer tells its user and how it ends: the exit codes, the Failure
// every error becomes, text on stdout and stderr, and the ends that are no
// Failure: a crash and an interrupt.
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
  kExitCrashed = 9,
  kExitInterrupted = 130,  // as a shell reports a command ended by Ctrl-C
};

struct Failure {
  ExitCode code;
  std::wstring message;
};

// "0x887A0004".
std::wstring HresultText(HRESULT hr);

// Throws Failure{code, what + " (HRESULT 0x...)"} when `hr` is a failure;
// Failure{kExitOutOfMemory, what + ": out of memory (HRESULT 0x...)"} when it
// is E_OUTOFMEMORY or ERROR_NOT_ENOUGH_MEMORY, whatever `code`.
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

// A crash told apart from every other end: an unhandled exception prints
// "vistrel-view: crashed: exception 0x... at MODULE+0x..." and ends the
// process with kExitCrashed. Under Wine a crash's status would otherwise reach
// the shell as its low byte, 5 for an access violation, which is also
// kExitInitializeFailed.
void ReportCrashes();

// Ctrl-C, Ctrl-Break and the console's closing (under Wine: SIGINT) end the
// run as a failure: "vistrel-view: interrupted" and kExitInterrupted, and the
// output file being written (created deleted-on-close, see OutputFile) goes
// with the process. Once the output file is in place the run is whole, and an
// interrupt ends it as it would have ended: with its "wrote" line and kExitOk.
void HandleInterrupts();

// While one lives, an interrupt waits: for putting the output file in place.
class InterruptsHeldOff {
 public:
  InterruptsHeldOff();
  InterruptsHeldOff(const InterruptsHeldOff&) = delete;
  InterruptsHeldOff& operator=(const InterruptsHeldOff&) = delete;
  ~InterruptsHeldOff();
};

// The line for stdout once the output file is in place ("wrote ..."), and
// the call that says it is, made with interrupts held off.
void SetLineOnceWritten(const std::wstring& line);
void MarkOutputInPlace();
// Prints that line, unless an interrupt has already.
void PrintLineOnceWritten();

}  // namespace vistrel_view
