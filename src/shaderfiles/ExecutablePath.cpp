#include <windows.h>

#include "shaderfiles/ShaderFiles.h"

namespace vistrel {

bool GetExecutablePath(std::wstring& path) {
  // The system's longest path is 32,767 characters. The call reports a cut
  // path by filling the buffer to its last character, so the buffer grows
  // until the whole path and its terminating zero fit.
  constexpr DWORD kLongestPath = 32767;
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, &buffer[0], size);
    if (length == 0) return false;
    if (length < size) {
      buffer.resize(length);
      break;
    }
    if (size > kLongestPath) return false;
    buffer.resize(size * 2);
  }
  path.swap(buffer);
  return true;
}

}  // namespace vistrel
