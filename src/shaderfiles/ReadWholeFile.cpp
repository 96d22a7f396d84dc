#include <windows.h>

#include "shaderfiles/ShaderFiles.h"

namespace vistrel {
namespace {

// Closes the handle on every way out.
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

Outcome ReadWholeFile(const wchar_t* path, ByteBuffer& bytes) {
  // Read sharing only: concurrent readers succeed, and no writer can hold or
  // gain the file while it is read, so the read is never torn.
  FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return Outcome::kFailed;

  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return Outcome::kFailed;
  if (size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFLL) return Outcome::kFailed;  // 4 GiB or more
  const DWORD length = static_cast<DWORD>(size.QuadPart);

  ByteBuffer contents;
  if (!contents.resize(length)) return Outcome::kOutOfMemory;
  uint8_t unused = 0;
  DWORD read = 0;
  const BOOL ok = ReadFile(file.get(), contents.empty() ? &unused : contents.data(), length, &read, nullptr);
  if (!ok || read != length) return Outcome::kFailed;
  bytes.swap(contents);
  return Outcome::kDone;
}

}  // namespace vistrel
