#include <windows.h>

#include "shaderfiles/ShaderFiles.h"

namespace vistrel {

Outcome GetExecutablePath(WideString& path) {
  // The system's longest path is 32,767 characters. The call reports a cut
  // path by filling the buffer to its last character, so the buffer grows
  // until the whole path and its terminating zero fit.
  constexpr DWORD kLongestPath = 32767;
  WideString buffer;
  if (!buffer.resize(MAX_PATH)) return Outcome::kOutOfMemory;
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return Outcome::kFailed;
    if (length < size) {
      buffer.resize(length);  // shorter: kept in place, cannot fail
      break;
    }
    if (size > kLongestPath) return Outcome::kFailed;
    if (!buffer.resize(size * 2)) return Outcome::kOutOfMemory;
  }
  path.swap(buffer);
  return Outcome::kDone;
}

}  // namespace vistrel
