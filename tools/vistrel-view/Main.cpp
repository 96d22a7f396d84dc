// vistrel-view: shows an image through Vistrel.dll in a window, or renders
// one frame of it into an image file. A reference for hosts: everything it does
// with the plug-in is what a host application does. See UsageText().
#include <windows.h>
#include <objbase.h>

#include <cwctype>
#include <new>
#include <string>
#include <utility>

#include "CommandLine.h"
#include "ImageReading.h"
#include "ImageWriting.h"
#include "Plugin.h"
#include "Reporting.h"
#include "Scene.h"
#include "Targets.h"
#include "WindowViewer.h"

namespace vistrel_view {
namespace {

class ComApartment {
 public:
  ComApartment() {
    ThrowIfFailed(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), kExitBadImage,
                  L"cannot initialise COM, which the image decoder needs");
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() { CoUninitialize(); }
};

// The device whose name the last part of `path` is: Windows keeps CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$ for devices in
// every folder and with any extension ("nul.png" is NUL too), so such a path
// opens the device, not a file. Empty for any other name.
std::wstring DeviceNameOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  std::wstring name = path.substr(separator == std::wstring::npos ? 0 : separator + 1);
  name = name.substr(0, name.find_first_of(L".:"));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (name == device) return name;
  }
  const bool numbered = name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
                        name[3] >= L'1' && name[3] <= L'9';
  return numbered ? name : std::wstring();
}

bool EndsInSeparator(const std::wstring& path) { return !path.empty() && (path.back() == L'\\' || path.back() == L'/'); }

// What the names alone refuse: device names, and a file named as a folder.
void CheckNames(const Options& options) {
  const std::wstring imageDevice = DeviceNameOf(options.imagePath);
  if (!imageDevice.empty()) {
    throw Failure{kExitBadImage, L"image " + options.imagePath + L" names the device " + imageDevice +
                                     L", not a file: Windows keeps that name for it in every folder"};
  }
  if (EndsInSeparator(options.imagePath)) {
    const std::wstring named = options.imagePath.substr(0, options.imagePath.size() - 1);
    const DWORD attributes = GetFileAttributesW(named.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw Failure{kExitBadImage, L"image " + options.imagePath + L" ends in a separator, but is not a folder"};
    }
  }
  const std::wstring outputDevice = DeviceNameOf(options.outputPath);
  if (!options.outputPath.empty() && !outputDevice.empty()) {
    throw Failure{kExitWriteFailed, L"cannot write " + options.outputPath + L": it names the device " +
                                        outputDevice + L", not a file: Windows keeps that name for it in every "
                                        L"folder and with any extension"};
  }
}

void Run(const Options& options) {
  CheckNames(options);
  if (!options.outputPath.empty() && IsSameFile(options.imagePath, options.outputPath)) {
    throw Failure{kExitBadOptions, L"--out " + options.outputPath + L" is the image itself; name another file"};
  }
  const ComApartment com;
  Image image = LoadImageFile(options.imagePath);
  // The library outlives everything below; the plug-in object goes first, while
  // the device objects it holds are still alive.
  const PluginLibrary library = LoadPluginLibrary(options.pluginPath);
  const Scene scene = CreateScene(std::move(image), options.filtering);  // the texture keeps the pixels
  const PluginObject plugin = CreatePluginObject(library);
  InitializePlugin(*plugin, scene, options.zoom);
  if (options.outputPath.empty()) {
    RunWindow(*plugin, scene, options);
  } else {
    RenderToFile(*plugin, scene, options);
  }
}

int Main(int argc, const wchar_t* const* argv) {
  try {
    const Options options = ParseCommandLine(argc, argv);
    if (options.help) {
      PrintToStdout(UsageText());
      return kExitOk;
    }
    Run(options);
    return kExitOk;
  } catch (const Failure& failure) {
    PrintToStderr(L"vistrel-view: " + failure.message + L"\n");
    return failure.code;
  } catch (const std::bad_alloc&) {
    PrintToStderr(L"vistrel-view: out of memory\n");
    return kExitOutOfMemory;
  }
}

}  // namespace
}  // namespace vistrel_view

int wmain(int argc, wchar_t** argv) {
  // Failures are reported on stderr, never in a system dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  vistrel_view::ReportCrashes();
  vistrel_view::HandleInterrupts();
  return vistrel_view::Main(argc, argv);
}
