// Writing an image file: the formats --out writes, the encoder, and the output
// file that never harms the one it replaces, and is never left half-written.
#pragma once

#include <objidl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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
  // False when the new file's attributes could not be set.
  bool KeepWhatTheTargetWas() const;

  std::wstring path_;
  std::wstring temporaryPath_;
  FileStream* stream_ = nullptr;  // one reference, ours
  bool deletedOnClose_ = false;  // until it is moved into place
  bool replaced_ = false;
};

// A frame's pixels as the encoder takes them, a band of rows at a time, so
// that no copy of the whole frame is made: read(first, count, rgba) puts rows
// first to first + count - 1 (count at most bandRows), 8-bit RGBA, width x 4
// bytes each and packed, at `rgba`. It may throw Failure.
struct FrameRows {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bandRows = 0;
  std::function<void(uint32_t first, uint32_t count, uint8_t* rgba)> read;
};

// The rows of a band of a frame `width` pixels wide: about 4 MiB of RGBA, at
// least one row, at most `height`.
inline uint32_t BandRows(uint32_t width, uint32_t height) {
  const uint32_t rows = (uint32_t{4} << 20) / (std::max(width, 1u) * 4);
  return std::clamp(rows, 1u, std::max(height, 1u));
}

// Writes the frame in `format` with 24 bits a pixel: alpha is dropped, as a
// window shows none. Writes safely (OutputFile): on failure a file that was
// at `path` is kept as it was. Throws Failure(kExitWriteFailed), or what
// rows.read threw.
void SaveImageFile(const std::wstring& path, ImageFormat format, const FrameRows& rows);

// The same for an image in memory.
void SaveImageFile(const std::wstring& path, ImageFormat format, const Image& image);

}  // namespace vistrel_view
