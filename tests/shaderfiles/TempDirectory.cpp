/*
 * Makes a directory with an unused name on construction and deletes its whole tree on destruction.
 * The constructor settles on a parent folder, then tries names until CreateDirectoryW accepts one;
 * the name joins the process id with a counter shared by all instances in the program. The
 * destructor passes the path in its long form, so that nested paths may exceed MAX_PATH. Deletion
 * failures are only printed, as a destructor should not throw.
 */
#include "TempDirectory.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "FileOperations.h"

namespace vistrel_test {
namespace {

std::atomic<unsigned> created{0};

// Deletes `directory` (in the \\?\ form) and everything below it; reports
// what it could not delete on stderr.
void RemoveTree(const std::wstring& directory) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = directory + L"\\" + name;
      // A link to another directory is not entered, so what it points to keeps its contents.
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else {
        // DeleteFileW refuses read-only files, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(path.c_str()))
          fwprintf(stderr, L"could not delete %ls (error %lu)\n", path.c_str(), GetLastError());
      }
    } while (FindNextFileW(search, &entry));
    // An open search handle would keep the directory itself from being removed below.
    FindClose(search);
  }
  if (!RemoveDirectoryW(directory.c_str()))
    fwprintf(stderr, L"could not remove %ls (error %lu)\n", directory.c_str(), GetLastError());
}

}  // namespace

TempDirectory::TempDirectory() : TempDirectory(nullptr) {}

TempDirectory::TempDirectory(const wchar_t* folderVariable) {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = folderVariable ? GetEnvironmentVariableW(folderVariable, temp, MAX_PATH) : 0;
  // The separator overwrites the terminating null, so from here on the text is valid only together
  // with its length.
  if (length > 0 && length < MAX_PATH && temp[length - 1] != L'\\') temp[length++] = L'\\';
  // A value too long for the buffer yields the size it needs, which is above MAX_PATH, and so also
  // falls back to the temporary folder.
  if (length == 0 || length > MAX_PATH) length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  // The process id keeps parallel test programs apart, the counter this
  // program's directories; a leftover of an earlier run is skipped.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = std::wstring(temp, length) + L"vistrel-shaderfiles-" +
                             std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(created++);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    // Only a name already taken is worth another try; other errors would repeat.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("no temporary directory could be made");
}

TempDirectory::~TempDirectory() { RemoveTree(LongForm(path_)); }

}  // namespace vistrel_test
