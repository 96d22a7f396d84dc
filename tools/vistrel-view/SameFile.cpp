#include "SameFile.h"

#include <windows.h>

#include <optional>

namespace vistrel_view {
namespace {

struct FileIdentity {
  DWORD volume, indexHigh, indexLow;
};

// Opened for no access at all, which reads the identity of a file whatever
// its permissions, and of a folder too.
std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information = {};
  const BOOL known = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

bool IsSameFile(const std::wstring& first, const std::wstring& second) {
  const std::optional<FileIdentity> a = IdentityOf(first);
  const std::optional<FileIdentity> b = IdentityOf(second);
  return a && b && a->volume == b->volume && a->indexHigh == b->indexHigh && a->indexLow == b->indexLow;
}

}  // namespace vistrel_view
