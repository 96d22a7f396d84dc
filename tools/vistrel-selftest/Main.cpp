// vistrel-selftest: checks Vistrel.dll on this machine's Direct3D 10
// adapters, as a host uses it, and says what passed (HelpText() in
// Options.cpp). It needs nothing but Windows' own DLLs.
#include <windows.h>

#include <exception>
#include <memory>

#include "AdapterRun.h"
#include "Options.h"
#include "Report.h"
#include "Text.h"
#include "WindowsVersion.h"

namespace vistrel_selftest {
namespace {

// The report's file, made when the run starts so that a path that cannot be
// written is known before any check; removed again when nothing ran.
class ReportFile {
 public:
  explicit ReportFile(const std::wstring& path) : path_(path) {
    // CREATE_ALWAYS empties a file already at this path, and the share mode of 0 keeps others from
    // opening it until the handle is closed.
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // A copy would close the same handle twice.
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile() {
    if (!opened()) return;
    // Closed before the deletion, which would fail on a file still open without delete sharing.
    CloseHandle(handle_);
    if (!written_) DeleteFileW(path_.c_str());
  }
  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Write(const std::string& text) {
    DWORD done = 0;
    // A short write counts as a failure, and the destructor then removes the partial file.
    written_ = WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
    return written_;
  }

 private:
  std::wstring path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool written_ = false;
};

// The folder with its trailing separator, so that a file name can be appended directly; empty when
// the path cannot be read.
std::wstring ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A truncated path returns the full buffer size, so only a smaller length is a whole path.
    // Otherwise the buffer doubles, from 260 to 520 to 1040 characters.
    if (length < path.size()) {
      path.resize(length);
      return path.substr(0, path.find_last_of(L"\\/") + 1);
    }
    path.resize(path.size() * 2);
  }
}

std::string ModulePath(HMODULE module) {
  // Room for the longest path Windows allows, so one call is enough; a failed call returns 0 and
  // gives an empty string.
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
  path.resize(length);
  return Utf8(path);
}

int NothingRan(const std::string& why) {
  PrintError("vistrel-selftest: " + why + "\n");
  return kExitNothingRan;
}

// Returns the exit code. The stages run from cheap to costly, and each return before the report is
// written lets its destructor delete the empty file.
int Run(const Options& options) {
  // Opened first: a report that cannot be written is known before the run.
  std::unique_ptr<ReportFile> report;
  if (!options.reportPath.empty()) {
    report = std::make_unique<ReportFile>(options.reportPath);
    if (!report->opened()) return NothingRan("cannot write the report " + Utf8(options.reportPath));
  }
  const std::wstring pluginPath = options.pluginPath.empty() ? ExecutableFolder() + L"Vistrel.dll" : options.pluginPath;
  std::unique_ptr<vistrel_test::PluginLibrary> library;
  try {
    library = std::make_unique<vistrel_test::PluginLibrary>(pluginPath.c_str());
  } catch (const std::exception& error) {
    return NothingRan("cannot use the plug-in library " + Utf8(pluginPath) + ": " + error.what());
  }

  std::string listError;
  const std::vector<Adapter> adapters = ListAdapters(listError);
  if (adapters.empty()) return NothingRan("no Direct3D 10 device: " + listError);
  std::vector<Adapter> chosen;
  if (options.allAdapters) {
    chosen = adapters;
    // WARP, the software rasterizer, joins only when all adapters are asked for; a single choice
    // is an index into the DXGI list.
    chosen.push_back(WarpAdapter());
  } else if (options.adapter < adapters.size()) {
    chosen.push_back(adapters[options.adapter]);
  } else {
    // The list is not empty here, so size() - 1 cannot wrap: with two adapters the message says 0
    // to 1.
    return NothingRan(Format("there is no adapter %u: DXGI lists %u (0 to %u)", options.adapter,
                             static_cast<unsigned>(adapters.size()), static_cast<unsigned>(adapters.size() - 1)));
  }

  RunReport run;
  run.version = VISTREL_SELFTEST_VERSION;
  run.architecture = sizeof(void*) == 8 ? "x64" : "x86";
  run.plugin = ModulePath(library->module());
  run.windows = WindowsVersion();
  run.quick = options.quick;
  PrintOut("vistrel-selftest " + run.version + " (" + run.architecture + ")" + (run.quick ? ", quick" : "") + "\n");
  PrintOut("plug-in: " + run.plugin + "\n");
  PrintOut("Windows " + run.windows + "\n");
  for (const Adapter& adapter : chosen) {
    const bool warp = adapter.driverType == D3D10_DRIVER_TYPE_WARP;
    PrintOut("adapter " + adapter.name + ": " + (warp ? adapter.description : adapter.Summary()) + "\n");
  }

  bool anyDevice = false;
  for (const Adapter& adapter : chosen) {
    run.adapters.push_back(RunOnAdapter(*library, adapter, options.quick));
    // An adapter without a device does not end the run; one device among those chosen is enough.
    anyDevice = anyDevice || run.adapters.back().deviceMade;
  }
  const Totals totals = Count(run);
  PrintOut("\n" + ClosingLine(totals) + "\n");
  // Written before the device test below, so a run that made no device still leaves its report.
  if (report && !report->Write(ReportJson(run)))
    return NothingRan("cannot write the report " + Utf8(options.reportPath));
  if (!anyDevice) return NothingRan("no Direct3D 10 device could be made on the adapters chosen");
  return totals.failed ? kExitFailed : kExitPassed;
}

}  // namespace
}  // namespace vistrel_selftest

// Bad options and exceptions both end in kExitNothingRan; kExitFailed comes only from checks
// counted as failed.
int wmain(int argc, wchar_t** argv) {
  using namespace vistrel_selftest;
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    PrintError("vistrel-selftest: " + error + "\n");
    return kExitNothingRan;
  }
  if (options.help) {
    PrintOut(HelpText());
    return kExitPassed;
  }
  try {
    // Catching here ensures that the stack unwinds, so an exception also removes a report not yet
    // written.
    return Run(options);
  } catch (const std::exception& failure) {
    return NothingRan(failure.what());
  }
}
