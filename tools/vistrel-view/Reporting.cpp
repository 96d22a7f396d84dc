#include "Reporting.h"

#include <cstdint>
#include <cwchar>

namespace vistrel_view {

namespace {

bool IsDiskFull(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) ||
         hr == STG_E_MEDIUMFULL;
}

}  // namespace

std::wstring HresultText(HRESULT hr) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

void ThrowIfFailed(HRESULT hr, ExitCode code, const std::wstring& what) {
  // Out of memory is its own end, whatever ran out of it.
  if (hr == E_OUTOFMEMORY || hr == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY)) {
    throw Failure{kExitOutOfMemory, what + L": out of memory (HRESULT " + HresultText(hr) + L")"};
  }
  if (FAILED(hr)) throw Failure{code, what + L" (HRESULT " + HresultText(hr) + L")"};
}

void ThrowIfFileFailed(HRESULT hr, ExitCode code, const std::wstring& what) {
  if (hr == E_ACCESSDENIED || hr == STG_E_ACCESSDENIED) throw Failure{code, what + L": access denied"};
  if (IsDiskFull(hr)) throw Failure{code, what + L": the disk is full"};
  ThrowIfFailed(hr, code, what);
}

namespace {

void WriteText(DWORD standardHandle, const std::wstring& text) {
  const HANDLE handle = GetStdHandle(standardHandle);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  const int length = static_cast<int>(text.size());
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(length), &written, nullptr);
    return;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace

void PrintToStdout(const std::wstring& text) { WriteText(STD_OUTPUT_HANDLE, text); }

void PrintToStderr(const std::wstring& text) { WriteText(STD_ERROR_HANDLE, text); }

namespace {

// Writes ASCII `text` to stderr with no allocation: the heap may be what
// crashed.
void WriteRawToStderr(const wchar_t* text) {
  char bytes[512];
  size_t length = 0;
  for (; text[length] != 0 && length < sizeof bytes; ++length) {
    bytes[length] = text[length] < 128 ? static_cast<char>(text[length]) : '?';
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(length), &written, nullptr);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  const auto address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
  const auto code = static_cast<unsigned long>(record->ExceptionCode);
  wchar_t text[400];
  HMODULE module = nullptr;
  wchar_t path[MAX_PATH];
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(record->ExceptionAddress), &module) &&
      GetModuleFileNameW(module, path, MAX_PATH) != 0) {
    const wchar_t* name = path;
    for (const wchar_t* c = path; *c != 0; ++c) {
      if (*c == L'\\' || *c == L'/') name = c + 1;
    }
    std::swprintf(text, 400, L"vistrel-view: crashed: exception 0x%08lX at %ls+0x%lX\n", code, name,
                  static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(module)));
  } else {
    std::swprintf(text, 400, L"vistrel-view: crashed: exception 0x%08lX at 0x%llX\n", code,
                  static_cast<unsigned long long>(address));
  }
  WriteRawToStderr(text);
  // Not ExitProcess: the crashed thread may hold any lock that the other
  // threads' and the DLLs' ends would wait for.
  TerminateProcess(GetCurrentProcess(), kExitCrashed);
  return EXCEPTION_EXECUTE_HANDLER;
}

struct InterruptState {
  InterruptState() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::wstring lineOnceWritten;
  bool outputInPlace = false;
  bool linePrinted = false;
};

InterruptState& Interrupts() {
  static InterruptState state;
  return state;
}

// On a thread of its own, as Windows and Wine call console handlers.
BOOL WINAPI OnInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  InterruptState& state = Interrupts();
  EnterCriticalSection(&state.lock);  // never left: the process ends here
  ExitCode code = kExitInterrupted;
  if (state.outputInPlace) {
    if (!state.linePrinted) PrintToStdout(state.lineOnceWritten);
    code = kExitOk;
  } else {
    PrintToStderr(L"vistrel-view: interrupted\n");
  }
  TerminateProcess(GetCurrentProcess(), code);
  return TRUE;
}

}  // namespace

void ReportCrashes() { SetUnhandledExceptionFilter(OnCrash); }

void HandleInterrupts() {
  Interrupts();
  SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

InterruptsHeldOff::InterruptsHeldOff() { EnterCriticalSection(&Interrupts().lock); }

InterruptsHeldOff::~InterruptsHeldOff() { LeaveCriticalSection(&Interrupts().lock); }

void SetLineOnceWritten(const std::wstring& line) {
  const InterruptsHeldOff held;
  Interrupts().lineOnceWritten = line;
}

void MarkOutputInPlace() { Interrupts().outputInPlace = true; }

void PrintLineOnceWritten() {
  const InterruptsHeldOff held;
  InterruptState& state = Interrupts();
  if (!state.linePrinted) PrintToStdout(state.lineOnceWritten);
  state.linePrinted = true;
}

}  // namespace vistrel_view
