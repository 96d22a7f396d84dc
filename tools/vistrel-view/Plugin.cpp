#include "Plugin.h"

#include <windows.h>

#include <vector>

#include "Reporting.h"

namespace vistrel_view {

using vistrel_test::BitsOf;
using vistrel_test::kOwnArchitecture;
using vistrel_test::NameOf;
using vistrel_test::PluginLoadError;

std::wstring ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      return path.substr(0, path.find_last_of(L"\\/") + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

PluginLibrary LoadPluginLibrary(const std::wstring& path) {
  const std::wstring fullPath = path.empty() ? ExecutableFolder() + L"Vistrel.dll" : path;
  try {
    return PluginLibrary(fullPath);
  } catch (const PluginLoadError& error) {
    const std::wstring windowsError = L" (Windows error " + std::to_wstring(error.windowsError) + L")";
    switch (error.reason) {
      case PluginLoadError::Reason::kMissing:
        throw Failure{kExitNoPlugin, L"the plug-in library " + fullPath + L" does not exist"};
      case PluginLoadError::Reason::kOtherArchitecture:
        throw Failure{kExitNoPlugin, fullPath + L" is a " + BitsOf(error.architecture) +
                                         L" DLL; this vistrel-view is " + BitsOf(kOwnArchitecture) +
                                         L" and needs the " + BitsOf(kOwnArchitecture) + L" (" +
                                         NameOf(kOwnArchitecture) + L") Vistrel.dll" + windowsError};
      case PluginLoadError::Reason::kNoFactory:
        throw Failure{kExitNoPlugin, fullPath + L" does not export CreateConverterObject"};
      default:
        throw Failure{kExitNoPlugin, L"cannot load the plug-in library " + fullPath + windowsError};
    }
  }
}

PluginObject CreatePluginObject(const PluginLibrary& library) {
  try {
    return library.Create();
  } catch (const PluginLoadError&) {
    throw Failure{kExitNoPlugin, L"CreateConverterObject of " + library.path() + L" failed"};
  }
}

}  // namespace vistrel_view
