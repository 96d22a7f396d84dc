// The stack protector's failure path, built from the same code the DLL's is:
// a function that overruns its buffer must not return, and the process must
// end at once with STATUS_STACK_BUFFER_OVERRUN, as under Microsoft's /GS,
// running no exception handler on the broken stack. The program starts
// itself with "overrun" as a child and checks how the child ended.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kStackBufferOverrun = 0xC0000409;

// Copies more than the buffer holds when `length` says so; the protector's
// check on return catches it. The empty asm makes the buffer's bytes count,
// so the optimizer keeps the copy whole.
__attribute__((noinline)) void Overrun(size_t length) {
  char buffer[8];
  static const char text[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::memcpy(buffer, text, length);
  __asm__ volatile("" : : "r"(buffer) : "memory");
}

LONG WINAPI ReportHandler(EXCEPTION_POINTERS*) {
  std::printf("an exception handler ran\n");
  std::fflush(stdout);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wcscmp(argv[1], L"overrun") == 0) {
    SetUnhandledExceptionFilter(ReportHandler);
    volatile size_t length = 32;
    Overrun(length);
    std::printf("the overrun function returned\n");
    return 0;
  }

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" overrun";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("cannot start the child (error %lu)\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (code != kStackBufferOverrun) {
    std::printf("the overrun child ended with 0x%08lX, not STATUS_STACK_BUFFER_OVERRUN (0x%08lX)\n", code,
                kStackBufferOverrun);
    return 1;
  }
  std::printf("an overrun stack buffer ends the process with STATUS_STACK_BUFFER_OVERRUN\n");
  return 0;
}
