// Writing an image file: the formats --out writes, the encoder, and the output
// file that never harms the one it replaces.
#pragma once

#include <objidl.h>

#include <optional>
#include <string>

#include "ImageReading.h"

namespace vistrel_view {

// The file formats --out writes, told by the file name's extension.

enum class ImageFormat { kPng, kJpeg, kBmp, kTiff };

// The JPEG encoder's quality, from 0 to 1; UsageText() states it.
constexpr float kJpegQuality = 0.95f;

// .png, .jpg or .jpeg, .bmp, .tif or .tiff, in any case; none for any other
// name.
std::optional<ImageFormat> ImageFormatOfName(const std::wstring& path);

// Whether two paths name one file, told by the file itself, so that a link, a
// relative path or any other spelling of it counts too.

// True when both paths open and their files have the same volume serial
// number and file index; false when either does not exist or cannot be
// opened.
bool IsSameFile(const std::wstring& first, const std::wstring& second);

// Writing a file without harming the one it replaces: the bytes go to a new
// file beside it, which is flushed to the disk and then moved over the target
// in one step. Until then the target is as it was; on any failure the new
// file is removed.

class FileStream;

class OutputFile {
 public:
  // Creates the new file beside `path`. Throws Failure(kExitWriteFailed), and
  // refuses a target that is read-only, as Windows' own tools do.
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
  // (MoveFileExW, replacing it, written through), with the attributes of the
  // file it replaces. Throws
  // Failure(kExitWriteFailed).
  void Replace();

 private:
  void KeepWhatTheTargetWas() const;

  std::wstring path_;
  std::wstring temporaryPath_;
  FileStream* stream_ = nullptr;  // one reference, ours
  bool replaced_ = false;
};

// Writes `image` in `format` with 24 bits a pixel: alpha is dropped, as a
// window shows none. Writes safely (OutputFile): on failure a file that was
// at `path` is kept as it was. Throws Failure(kExitWriteFailed).
void SaveImageFile(const std::wstring& path, ImageFormat format, const Image& image);

}  // namespace vistrel_view
