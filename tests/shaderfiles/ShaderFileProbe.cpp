// shaderfile_probe: the tests copy it into other folders and start it there.
// It writes what it finds into the file named by its last argument, one
// UTF-16 line per value, and exits with 0 (1 when a lookup fails, 2 on wrong
// arguments or an exception).
//   shaderfile_probe paths OUT
//     the executable's path, then the path of GeneralPixelShader.cso beside it
//   shaderfile_probe path-out-of-memory OUT
//     asks for the executable's path with each of its allocations failed in
//     turn: a line for each, "out of memory" when the call said so and left
//     the path it was given as it was; then, once no allocation was left to
//     fail, the path it found
//   shaderfile_probe plugin DLL OUT
//     loads the plug-in from DLL and initializes one object on a recording
//     device: the HRESULT, then the vertex shader's and the pixel shader's
//     byte code it handed to the device, one character per byte (an empty
//     line when it created none)
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PluginLibrary.h"
#include "RecordingDevice.h"
#include "LibraryTypes.h"

namespace {

bool WriteLines(const wchar_t* path, const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L'\n';
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), size, &written, nullptr) && written == size;
  return CloseHandle(file) && ok;
}

std::wstring FirstByteCode(const std::vector<vistrel_test::ShaderCreation>& creations) {
  if (creations.empty()) return L"";
  return std::wstring(creations[0].byteCode.begin(), creations[0].byteCode.end());
}

int ReportPaths(const wchar_t* out) {
  vistrel::WideString executable, beside;
  const bool found = vistrel::GetExecutablePath(executable) == vistrel::Outcome::kDone &&
                     vistrel::BuildPathBesideExecutable(L"GeneralPixelShader.cso", beside) == vistrel::Outcome::kDone;
  if (!WriteLines(out, {vistrel_test::StringOf(executable), vistrel_test::StringOf(beside)})) return 2;
  return found ? 0 : 1;
}

int ReportPathOutOfMemory(const wchar_t* out) {
  // This program's own imports: the shader-file code is linked into it.
  vistrel_test::AllocationCounter counter(GetModuleHandleW(nullptr));
  if (!counter.Hooks("malloc")) return 2;
  std::vector<std::wstring> lines;
  for (long nth = 1;; ++nth) {
    const std::wstring earlier = L"earlier content";
    vistrel::WideString path = vistrel_test::WideStringOf(earlier);
    counter.FailAllocation(nth);
    const vistrel::Outcome outcome = vistrel::GetExecutablePath(path);
    const bool failed = counter.FailuresLeft() == 0;
    counter.FailNextAllocations(0);
    if (!failed) {
      lines.push_back(outcome == vistrel::Outcome::kDone ? vistrel_test::StringOf(path) : L"no path");
      break;
    }
    const bool untouched = vistrel_test::StringOf(path) == earlier;
    lines.push_back(outcome == vistrel::Outcome::kOutOfMemory && untouched ? L"out of memory"
                    : untouched ? L"not out of memory" : L"path changed: " + vistrel_test::StringOf(path));
  }
  return WriteLines(out, lines) ? 0 : 2;
}

int ReportPluginShaders(const wchar_t* dll, const wchar_t* out) {
  vistrel_test::PluginLibrary library(dll);
  vistrel_test::RecordingDevice device;
  HRESULT result;
  {
    vistrel_test::PluginPtr plugin = library.Create();
    result = plugin->Initialize(&device);
  }
  wchar_t hex[16];
  swprintf(hex, 16, L"0x%08lX", static_cast<unsigned long>(result));
  const bool written = WriteLines(out, {hex, FirstByteCode(device.VertexShaderCreations()),
                                        FirstByteCode(device.PixelShaderCreations())});
  return written ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"paths" && argc == 3) return ReportPaths(argv[2]);
    if (mode == L"path-out-of-memory" && argc == 3) return ReportPathOutOfMemory(argv[2]);
    if (mode == L"plugin" && argc == 4) return ReportPluginShaders(argv[2], argv[3]);
    fputs("usage: shaderfile_probe paths OUT | path-out-of-memory OUT | plugin DLL OUT\n", stderr);
  } catch (const std::exception& error) {
    fprintf(stderr, "shaderfile_probe: %s\n", error.what());
  }
  return 2;
}
