/*
 * Wraps the system's file calls for the tests. Paths pass through LongForm just before a file or
 * directory is opened, created or copied; Fail turns the last error into an exception, and Handle
 * closes an opened file even when one is thrown.
 */
#include "FileOperations.h"

#include <windows.h>

#include <stdexcept>

namespace vistrel_test {
namespace {

[[noreturn]] void Fail(const char* what, const std::wstring& path) {
  // Read first, because the string work below could overwrite the thread's last error.
  const DWORD error = GetLastError();
  std::string narrow(path.begin(), path.end());  // the tests' paths are ASCII
  throw std::runtime_error(std::string(what) + " " + narrow + " failed with error " + std::to_string(error));
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::wstring LongForm(const std::wstring& path) {
  // A path already in this form is returned as it is, so applying LongForm twice does no harm. The
  // prefix also turns off path normalisation: the rest must use backslashes and hold no "." or
  // ".." parts.
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  return L"\\\\?\\" + path;
}

void MakeDirectory(const std::wstring& path) {
  if (!CreateDirectoryW(LongForm(path).c_str(), nullptr)) Fail("CreateDirectoryW", path);
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  Handle file(CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file.valid()) Fail("CreateFileW", path);
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(bytes.size());
  if (!WriteFile(file.get(), bytes.data(), size, &written, nullptr) || written != size) Fail("WriteFile", path);
}

void CopyFileTo(const std::wstring& from, const std::wstring& to) {
  // TRUE makes the copy fail when the target exists, so an older file is never silently replaced.
  if (!CopyFileW(LongForm(from).c_str(), LongForm(to).c_str(), TRUE)) Fail("CopyFileW to", to);
}

std::vector<std::wstring> ReadLines(const std::wstring& path) {
  Handle file(CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) Fail("CreateFileW", path);
  std::wstring text;
  wchar_t chunk[4096];
  DWORD read = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop.
  while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
    text.append(chunk, read / sizeof(wchar_t));
  std::vector<std::wstring> lines;
  // Only text closed by a '\n' becomes a line: "a\n\nb" gives "a" and "", and the "b" is dropped.
  for (std::wstring::size_type start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

bool CanOpenExclusively(const std::wstring& path) {
  // Backup semantics let the call open a directory as well.
  Handle handle(CreateFileW(LongForm(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.valid();
}

std::wstring ThisExecutablePath() {
  std::wstring path(32768, L'\0');
  // The call returns the length without the terminating zero, so the resize trims the buffer to
  // the path alone.
  path.resize(GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size())));
  return path;
}

// C:\a\b.exe gives C:\a; a path without a separator comes back whole, as npos takes everything.
std::wstring DirectoryOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

}  // namespace vistrel_test
