// Writing a file without harming the one it replaces: the bytes go to a new
// file beside it, which is flushed to the disk and then moved over the target
// in one step. Until then the target is as it was; on any failure the new
// file is removed.
#pragma once

#include <objidl.h>

#include <string>

namespace vistrel_view {

class FileStream;

class OutputFile {
 public:
  // Creates the new file beside `path`. Throws Failure(kExitWriteFailed).
  explicit OutputFile(const std::wstring& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without Replace, or after it failed: removes the new file.
  ~OutputFile();

  // Where to write the bytes.
  IStream* stream() const;

  // Throws Failure(kExitWriteFailed) naming the cause when any call on the
  // stream has failed so far, whatever its caller made of it.
  void ThrowIfStreamFailed() const;

  // Flushes the new file to the disk, closes it and moves it over the target
  // (MoveFileExW, replacing it, written through). Throws
  // Failure(kExitWriteFailed).
  void Replace();

 private:
  std::wstring path_;
  std::wstring temporaryPath_;
  FileStream* stream_ = nullptr;  // one reference, ours
  bool replaced_ = false;
};

}  // namespace vistrel_view
