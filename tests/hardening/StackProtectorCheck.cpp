// The stack protector's failure path: a function whose stack guard no longer
// matches on return must not return, and the process must end at once with
// STATUS_STACK_BUFFER_OVERRUN, as under Microsoft's /GS, running no exception
// handler on the broken stack. Both where the system has fast fail and where
// it does not (before Windows 8): there the failure routine's import of
// IsProcessorFeaturePresent is pointed at one that answers false for
// PF_FASTFAIL_AVAILABLE, and the routine must end the process itself.
//
// Two protected images fail: this program, built with the DLL's protections
// and runtime support, whose function overruns its buffer; and the shipped
// Vistrel.dll, whose Render finds its guard changed while it is on the stack
// (the render target's GetDesc changes it). The program starts itself as a
// child for each case and checks how the child ended and what it printed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "FakeObjects.h"
#include "PluginLibrary.h"
#include "RecordingDevice.h"

namespace {

constexpr DWORD kStackBufferOverrun = 0xC0000409;
constexpr char kHandlerRan[] = "an exception handler ran";
constexpr char kAskedForFastFail[] = "IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE) answered FALSE";
constexpr char kReturned[] = "the protected function returned";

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
  std::printf("%s\n", kHandlerRan);
  std::fflush(stdout);
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI ReportFirstChance(EXCEPTION_POINTERS* exception) {
  std::printf("%s (vectored, code 0x%08lX)\n", kHandlerRan, exception->ExceptionRecord->ExceptionCode);
  std::fflush(stdout);
  return EXCEPTION_CONTINUE_SEARCH;
}

BOOL WINAPI NoFastFail(DWORD feature) {
  if (feature == PF_FASTFAIL_AVAILABLE) {
    std::printf("%s\n", kAskedForFastFail);
    std::fflush(stdout);
    return FALSE;
  }
  return IsProcessorFeaturePresent(feature);
}

// Points `module`'s import address table entry for kernel32's `function` at
// `replacement`; false when the module imports no such function.
bool RedirectImport(HMODULE module, const char* function, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0) continue;
    auto* lookup = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; lookup->u1.AddressOfData; ++lookup, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) continue;
      const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(name->Name), function) != 0) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) return false;
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

// The stack guard of a loaded image, as its load configuration names it.
uintptr_t* StackGuardOf(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& config = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
  if (config.VirtualAddress == 0) return nullptr;
  return reinterpret_cast<uintptr_t*>(
      reinterpret_cast<const IMAGE_LOAD_CONFIG_DIRECTORY*>(base + config.VirtualAddress)->SecurityCookie);
}

// A render target whose every GetDesc changes the DLL's stack guard, as an
// overrun that reached a frame's copy of it would make them differ.
class GuardChangingTarget final : public vistrel_test::FakeResource<ID3D10Texture2D> {
 public:
  explicit GuardChangingTarget(uintptr_t* guard)
      : FakeResource("guardChangingTarget", D3D10_RESOURCE_DIMENSION_TEXTURE2D, nullptr), guard_(guard) {}

  HRESULT STDMETHODCALLTYPE Map(UINT, D3D10_MAP, UINT, D3D10_MAPPED_TEXTURE2D* mapped) override {
    if (mapped) *mapped = {};
    return E_NOTIMPL;
  }
  void STDMETHODCALLTYPE Unmap(UINT) override {}
  void STDMETHODCALLTYPE GetDesc(D3D10_TEXTURE2D_DESC* desc) override {
    *desc = {};
    desc->Width = 64;
    desc->Height = 64;
    desc->MipLevels = desc->ArraySize = desc->SampleDesc.Count = 1;
    desc->Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc->BindFlags = D3D10_BIND_RENDER_TARGET;
    ++*guard_;
  }

 private:
  uintptr_t* guard_;
};

int FailInTheDll(bool fastFail) {
  vistrel_test::PluginLibrary library;
  vistrel_test::RecordingDevice device;
  vistrel_test::PluginPtr plugin = library.Create();
  if (plugin->Initialize(&device) != S_OK) {
    std::printf("Initialize failed\n");
    return 1;
  }
  uintptr_t* guard = StackGuardOf(library.module());
  if (guard == nullptr) {
    std::printf("Vistrel.dll names no stack guard\n");
    return 1;
  }
  if (!fastFail && !RedirectImport(library.module(), "IsProcessorFeaturePresent", reinterpret_cast<void*>(NoFastFail))) {
    std::printf("Vistrel.dll imports no IsProcessorFeaturePresent\n");
    return 1;
  }
  GuardChangingTarget target(guard);
  vistrel_test::FakeShaderResourceView source("source");
  vistrel_test::FakeSamplerState sampler("sampler");
  vistrel_test::FakeRenderTargetView view("view");
  SetUnhandledExceptionFilter(ReportHandler);
  AddVectoredExceptionHandler(1, ReportFirstChance);
  plugin->Render(&device, &target, &source, &sampler, &view, 0, 0, 0, 0);
  std::printf("%s\n", kReturned);
  return 0;
}

int FailInThisProgram(bool fastFail) {
  if (!fastFail && !RedirectImport(GetModuleHandleW(nullptr), "IsProcessorFeaturePresent",
                                   reinterpret_cast<void*>(NoFastFail))) {
    std::printf("this program imports no IsProcessorFeaturePresent\n");
    return 1;
  }
  SetUnhandledExceptionFilter(ReportHandler);
  AddVectoredExceptionHandler(1, ReportFirstChance);
  volatile size_t length = 32;
  Overrun(length);
  std::printf("%s\n", kReturned);
  return 0;
}

struct Case {
  const wchar_t* where;    // "program" or "dll"
  const wchar_t* system;   // "fastfail" or "nofastfail"
};

const Case kCases[] = {
    {L"program", L"fastfail"},
    {L"program", L"nofastfail"},
    {L"dll", L"fastfail"},
    {L"dll", L"nofastfail"},
};

// Runs the child for `c`, with its output in a file; false, with what went
// wrong printed, when it did not end as a protected process must.
bool RunCase(const wchar_t* self, const Case& c) {
  wchar_t folder[MAX_PATH], outputPath[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"spc", 0, outputPath);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileW(outputPath, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  std::wstring command = L"\"" + std::wstring(self) + L"\" child " + c.where + L" " + c.system;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = output;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessW(self, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(output);
  if (!started) {
    std::printf("cannot start the child (error %lu)\n", GetLastError());
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  std::string printed;
  HANDLE file = CreateFileW(outputPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char chunk[4096];
  DWORD read = 0;
  while (file != INVALID_HANDLE_VALUE && ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
    printed.append(chunk, read);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  DeleteFileW(outputPath);

  const bool noFastFail = std::wcscmp(c.system, L"nofastfail") == 0;
  std::string wrong;
  if (code != kStackBufferOverrun) {
    char text[128];
    std::snprintf(text, sizeof text, "ended with 0x%08lX, not STATUS_STACK_BUFFER_OVERRUN (0x%08lX); ", code,
                  kStackBufferOverrun);
    wrong += text;
  }
  if (printed.find(kHandlerRan) != std::string::npos) wrong += "an exception handler ran on the broken stack; ";
  if (printed.find(kReturned) != std::string::npos) wrong += "the protected function returned; ";
  if (noFastFail && printed.find(kAskedForFastFail) == std::string::npos)
    wrong += "the failure routine never asked whether fast fail is available; ";
  std::printf("%-4s %-7ls %-10ls %s\n", wrong.empty() ? "ok" : "FAIL", c.where, c.system,
              wrong.empty() ? "ends with STATUS_STACK_BUFFER_OVERRUN, no handler ran" : wrong.c_str());
  if (!wrong.empty() && !printed.empty()) std::printf("     the child printed:\n%s", printed.c_str());
  return wrong.empty();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"child") == 0) {
    const bool fastFail = std::wcscmp(argv[3], L"fastfail") == 0;
    return std::wcscmp(argv[2], L"dll") == 0 ? FailInTheDll(fastFail) : FailInThisProgram(fastFail);
  }

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::printf("this system %s fast fail\n", IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE) ? "has" : "lacks");
  bool allEnded = true;
  for (const Case& c : kCases) allEnded &= RunCase(self, c);
  if (!allEnded) return 1;
  std::printf("a broken stack guard ends the process with STATUS_STACK_BUFFER_OVERRUN in every case\n");
  return 0;
}
