// Plain Win32 file helpers for tests: where the running program is, and
// reading, writing and removing whole files. Failures throw
// std::runtime_error naming the call and the path, except where a function
// reports them by its result.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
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

inline std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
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
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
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
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.valid()) throw Win32Error("CreateFileW", path);
    DWORD returned = 0;
    DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);  // best effort
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get())) return true;
  }
  DeleteFileW(path.c_str());
  return false;
}

// Removes the file; a file that does not exist is no error.
inline void RemoveFile(const std::wstring& path) {
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) throw Win32Error("DeleteFileW", path);
}

// Removes the directory and everything in it, as far as it can.
inline void RemoveTree(const std::wstring& directory) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(JoinPath(directory, L"*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = JoinPath(directory, name);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(directory.c_str());
}

}  // namespace vistrel_test
