// Plain Win32 file helpers for tests, written with the system's calls alone
// (never with the code under test): where the running program is, and
// making, reading, writing, copying and removing files and directories.
// Paths are full paths with a drive letter, of any length: the calls that
// take them use the \\?\ form (LongForm). Failures throw std::runtime_error
// naming the call and the path, except where a function reports them by its
// result.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace vistrel_test {

// UTF-8 and back, for messages and command lines.
inline std::string Narrow(const std::wstring& text) {
  if (text.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &narrow[0], size, nullptr,
                      nullptr);
  return narrow;
}

inline std::wstring Widen(const std::string& text) {
  if (text.empty()) return L"";
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

// An environment variable as Windows keeps it, in UTF-16, or "" when unset:
// getenv's copy is in the ANSI code page, from which a path's letters beyond
// ASCII do not come back whole.
inline std::wstring EnvironmentText(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

inline std::runtime_error Win32Error(const char* call, const std::wstring& path) {
  const DWORD error = GetLastError();  // before anything else can change it
  return std::runtime_error(std::string(call) + "(" + Narrow(path) + ") failed with error " + std::to_string(error));
}

// Closes the handle when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// `path` in the \\?\ form, which the system's calls accept beyond MAX_PATH
// characters.
inline std::wstring LongForm(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  return L"\\\\?\\" + path;
}

// The full path of the running program.
inline std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) throw Win32Error("GetModuleFileNameW", L"");
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The text before the last separator, and the text after it.
inline std::wstring DirectoryOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }
inline std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

inline std::wstring ExecutableDirectory() { return DirectoryOf(ExecutablePath()); }

inline std::wstring JoinPath(const std::wstring& directory, const std::wstring& name) {
  return directory + L"\\" + name;
}

inline void MakeDirectory(const std::wstring& path) {
  if (!CreateDirectoryW(LongForm(path).c_str(), nullptr)) throw Win32Error("CreateDirectoryW", path);
}

// Copies the file, replacing one that is there.
inline void CopyFileTo(const std::wstring& from, const std::wstring& to) {
  if (!CopyFileW(LongForm(from).c_str(), LongForm(to).c_str(), FALSE)) throw Win32Error("CopyFileW", to);
}

inline std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  ScopedHandle file(CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) throw Win32Error("CreateFileW", path);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) throw Win32Error("GetFileSizeEx", path);
  if (size.QuadPart > 256 * 1024 * 1024) throw std::runtime_error(Narrow(path) + " is too large to read whole");
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size()))
    throw Win32Error("ReadFile", path);
  return bytes;
}

// Creates or replaces the file with exactly `bytes`.
inline void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  ScopedHandle file(CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file.valid()) throw Win32Error("CreateFileW", path);
  DWORD written = 0;
  if (!bytes.empty() &&
      (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
       written != bytes.size()))
    throw Win32Error("WriteFile", path);
}

// Creates or replaces the file with `size` zero bytes, without writing them
// (sparse where the file system allows). False when the file system cannot
// hold a file that large; the file is then removed.
inline bool WriteSparseFile(const std::wstring& path, uint64_t size) {
  {
    ScopedHandle file(CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.valid()) throw Win32Error("CreateFileW", path);
    DWORD returned = 0;
    DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);  // best effort
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get())) return true;
  }
  DeleteFileW(LongForm(path).c_str());
  return false;
}

// Removes the file; a file that does not exist is no error.
inline void RemoveFile(const std::wstring& path) {
  if (!DeleteFileW(LongForm(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) throw Win32Error("DeleteFileW", path);
}

// The lines of a UTF-16 text file whose every line ends in '\n'.
inline std::vector<std::wstring> ReadLines(const std::wstring& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  std::vector<std::wstring> lines;
  for (std::wstring::size_type start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// True when `path` (a file or a directory) can be opened for reading and
// writing with no sharing at all, i.e. no other handle to it is open.
inline bool CanOpenExclusively(const std::wstring& path) {
  // Backup semantics let the call open a directory as well.
  ScopedHandle handle(CreateFileW(LongForm(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.valid();
}

// Removes the directory and everything below it, however deep, without
// following links; reports on stderr what it could not remove.
inline void RemoveTree(const std::wstring& directory) {
  const std::wstring longDirectory = LongForm(directory);
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(JoinPath(longDirectory, L"*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = JoinPath(longDirectory, name);
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(path.c_str()))
          fwprintf(stderr, L"could not delete %ls (error %lu)\n", path.c_str(), GetLastError());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  if (!RemoveDirectoryW(longDirectory.c_str()))
    fwprintf(stderr, L"could not remove %ls (error %lu)\n", longDirectory.c_str(), GetLastError());
}

}  // namespace vistrel_test
