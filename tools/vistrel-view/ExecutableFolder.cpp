/*
 * Asks Windows for the running program's path and cuts off the file name.
 */
#include "ExecutableFolder.h"

#include <windows.h>

#include <vector>

namespace vistrel_view {

std::wstring ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    // A length equal to the buffer's size means the path was cut short.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      return path.substr(0, path.find_last_of(L"\\/") + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vistrel_view
