#include "ChildProcess.h"

#include <windows.h>
#include <winternl.h>

#include <stdexcept>

namespace vistrel_test {
namespace {

// Wine 8's CreateProcessW cannot start an image whose path has MAX_PATH
// characters or more (it reports the file missing, and from some 1,000
// characters on it overruns its own stack), but the native call beneath it
// can, so long paths go through NtCreateUserProcess. Its structures are not
// in the SDK headers.
struct PsAttribute {
  ULONG_PTR attribute;
  SIZE_T size;
  void* value;
  SIZE_T* returnLength;
};
struct PsAttributeList {
  SIZE_T totalLength;
  PsAttribute attributes[1];
};
struct PsCreateInfo {
  SIZE_T size;
  ULONG state;
  ULONG_PTR output[16];  // filled by the call; room for every state's record
};
constexpr ULONG_PTR kPsAttributeImageName = 0x20005;
constexpr ULONG kProcessParametersNormalized = 1;

using RtlCreateProcessParametersExFunction = NTSTATUS(NTAPI*)(
    RTL_USER_PROCESS_PARAMETERS**, UNICODE_STRING*, UNICODE_STRING*, UNICODE_STRING*, UNICODE_STRING*, void*,
    UNICODE_STRING*, UNICODE_STRING*, UNICODE_STRING*, UNICODE_STRING*, ULONG);
using RtlDestroyProcessParametersFunction = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS*);
using NtCreateUserProcessFunction = NTSTATUS(NTAPI*)(HANDLE*, HANDLE*, ACCESS_MASK, ACCESS_MASK, void*, void*, ULONG,
                                                     ULONG, RTL_USER_PROCESS_PARAMETERS*, PsCreateInfo*,
                                                     PsAttributeList*);

template <typename Function>
Function NtdllFunction(const char* name) {
  void* address = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name));
  if (!address) throw std::runtime_error(std::string("ntdll has no ") + name);
  return reinterpret_cast<Function>(address);
}

UNICODE_STRING Counted(std::wstring& text) {
  UNICODE_STRING counted;
  counted.Buffer = &text[0];
  counted.Length = counted.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  return counted;
}

HANDLE StartShortPath(const std::wstring& executable, std::wstring commandLine, const ProcessOptions& options) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (options.output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = options.output;
    startup.hStdError = options.output;
  }
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(executable.c_str(), &commandLine[0], nullptr, nullptr, options.output ? TRUE : FALSE, 0,
                      nullptr, options.directory.empty() ? nullptr : options.directory.c_str(), &startup, &started))
    throw std::runtime_error("CreateProcessW failed with error " + std::to_string(GetLastError()));
  CloseHandle(started.hThread);
  return started.hProcess;
}

HANDLE StartLongPath(std::wstring executable, std::wstring commandLine) {
  const auto createParameters = NtdllFunction<RtlCreateProcessParametersExFunction>("RtlCreateProcessParametersEx");
  const auto destroyParameters = NtdllFunction<RtlDestroyProcessParametersFunction>("RtlDestroyProcessParameters");
  const auto createProcess = NtdllFunction<NtCreateUserProcessFunction>("NtCreateUserProcess");

  std::wstring ntPath = L"\\??\\" + executable;
  UNICODE_STRING imagePath = Counted(executable), command = Counted(commandLine), ntImagePath = Counted(ntPath);
  RTL_USER_PROCESS_PARAMETERS* parameters = nullptr;
  NTSTATUS status = createParameters(&parameters, &imagePath, nullptr, nullptr, &command, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, kProcessParametersNormalized);
  if (status != 0) throw std::runtime_error("RtlCreateProcessParametersEx failed with " + std::to_string(static_cast<unsigned long>(status)));

  PsAttributeList attributes = {sizeof attributes, {{kPsAttributeImageName, ntImagePath.Length, ntImagePath.Buffer, nullptr}}};
  PsCreateInfo info = {};
  info.size = sizeof info;
  HANDLE process = nullptr, thread = nullptr;
  status = createProcess(&process, &thread, PROCESS_ALL_ACCESS, THREAD_ALL_ACCESS, nullptr, nullptr, 0, 0, parameters,
                         &info, &attributes);
  destroyParameters(parameters);
  if (status != 0) throw std::runtime_error("NtCreateUserProcess failed with " + std::to_string(static_cast<unsigned long>(status)));
  CloseHandle(thread);
  return process;
}

}  // namespace

ProcessEnd StartAndWait(const std::wstring& executable, const std::vector<std::wstring>& arguments,
                        const ProcessOptions& options) {
  std::wstring commandLine = L"\"" + executable + L"\"";
  for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";

  const bool defaults = options.directory.empty() && !options.output;
  if (executable.size() >= MAX_PATH && !defaults)
    throw std::logic_error("a program beyond MAX_PATH characters starts with the default options only");
  const HANDLE process = executable.size() < MAX_PATH ? StartShortPath(executable, commandLine, options)
                                                      : StartLongPath(executable, commandLine);
  ProcessEnd end;
  if (WaitForSingleObject(process, options.timeoutSeconds * 1000) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    end.stopped = true;
  }
  if (!GetExitCodeProcess(process, &end.exitCode)) end.stopped = true;
  CloseHandle(process);
  return end;
}

unsigned long RunProcess(const std::wstring& executable, const std::vector<std::wstring>& arguments) {
  const ProcessEnd end = StartAndWait(executable, arguments, ProcessOptions{});
  if (end.stopped) throw std::runtime_error("the child process did not end within a minute");
  return end.exitCode;
}

}  // namespace vistrel_test
