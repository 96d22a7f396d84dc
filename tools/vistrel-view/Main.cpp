// vistrel-view: shows an image through Vistrel.dll in a window, or renders
// one frame of it into an image file. A reference for hosts: everything it does
// with the plug-in is what a host application does. See UsageText().
#include <windows.h>
#include <objbase.h>

#include <new>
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

void Run(const Options& options) {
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
