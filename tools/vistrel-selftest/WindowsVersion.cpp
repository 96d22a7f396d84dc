/*
 * Builds the version text from two functions looked up in ntdll at run time, because
 * wine_get_version is exported only where Wine supplies that library.
 */
#include "WindowsVersion.h"

#include <windows.h>

#include "Text.h"

namespace vistrel_selftest {

std::string WindowsVersion() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return "unknown";
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  using WineGetVersionFunction = const char*(CDECL*)();
  const auto getVersion =
      reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  const auto wineVersion =
      reinterpret_cast<WineGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  std::string text = "unknown";
  OSVERSIONINFOW info = {};
  // RtlGetVersion needs the structure's size filled in before the call; it returns 0 on success.
  info.dwOSVersionInfoSize = sizeof info;
  if (getVersion && getVersion(&info) == 0) {
    text = Format("%lu.%lu.%lu", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    if (info.szCSDVersion[0]) text += " " + Utf8(info.szCSDVersion);
  }
  // Added even when the version query failed, which gives text such as "unknown (Wine 8.0)".
  if (wineVersion) text += std::string(" (Wine ") + wineVersion() + ")";
  return text;
}

}  // namespace vistrel_selftest
