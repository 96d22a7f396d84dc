#include <windows.h>

#include "shaderfiles/ShaderFiles.h"

namespace vistrel {
namespace {

// Closes the handle on every way out, exceptions included.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

bool ReadWholeFile(const wchar_t* path, std::vector<uint8_t>& bytes) {
  // Read sharing only: concurrent readers succeed, and no writer can hold or
  // gain the file while it is read, so the read is never torn.
  FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return false;

  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return false;
  if (size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFLL) return false;  // 4 GiB or more
  const DWORD length = static_cast<DWORD>(size.QuadPart);

  std::vector<uint8_t> contents(length);
  uint8_t unused = 0;
  DWORD read = 0;
  const BOOL ok = ReadFile(file.get(), contents.empty() ? &unused : contents.data(), length, &read, nullptr);
  if (!ok || read != length) return false;
  bytes.swap(contents);
  return true;
}

}  // namespace vistrel
