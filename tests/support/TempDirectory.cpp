#include "TempDirectory.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "TestFiles.h"

namespace vistrel_test {
namespace {

std::atomic<unsigned> created{0};

}  // namespace

TempDirectory::TempDirectory(const wchar_t* folderVariable, const wchar_t* prefix) {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = folderVariable ? GetEnvironmentVariableW(folderVariable, temp, MAX_PATH) : 0;
  if (length > 0 && length < MAX_PATH && temp[length - 1] != L'\\') temp[length++] = L'\\';
  if (length == 0 || length > MAX_PATH) length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  // The process id keeps parallel test programs apart, the counter this
  // program's directories; a leftover of an earlier run is skipped.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = std::wstring(temp, length) + prefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(created++);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("no temporary directory could be made");
}

TempDirectory::~TempDirectory() { RemoveTree(path_); }

}  // namespace vistrel_test
