// What the viewer reads from an image file's own bytes before any decoder sees
// it: the sizes its headers state, and whether its structure is sound enough
// to hand to Wine's decoders, which crash on, or spend gigabytes on, what is
// refused here. Plain C++ without Windows, so that it builds natively too, for
// the fuzzer (tests/fuzz).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FileBytes.h"

namespace vistrel_view {

struct PixelSize {
  uint32_t width, height;
};

// What a file's headers and structure say, before a decoder sees the file.
struct FileInspection {
  // The size of the largest image a decoder would make of the file, as its
  // headers state it: a PNG's IHDR, a JPEG's first frame header, a GIF's
  // logical screen or first image, an icon's largest entry (an embedded
  // PNG's IHDR, or a bitmap's header), a DDS header; none for another
  // format, or a header cut short. Wine's decoders of these formats decode
  // the pixels as soon as they are made, so a frame's GetSize comes too late
  // to refuse an image that is too large.
  std::optional<PixelSize> size;
  // Empty when the file may go to a decoder; otherwise why not, as "a damaged
  // PNG, whose chunk runs past the end of the file".
  std::string damage;
  // For a GIF: the bytes up to the end of its first image, which followed by
  // a trailer are all the decoder is given (Wine's decodes every frame when
  // it is made, and the viewer shows the first).
  std::optional<uint64_t> gifFirstImageEnd;
};

// Checks, by format (anything else passes unchecked):
// - PNG: every chunk up to IEND lies inside the file.
// - JPEG: from the start of image to the scan, every marker follows FF (and
//   any fill bytes), none is FF 00, every segment's length is 2 or more and
//   it lies inside the file, and a frame header comes before the scan. Where
//   that holds, libjpeg's walk is the same, so the frame header whose size is
//   checked here is the one it decodes.
// - GIF: every block up to the end of the first image lies inside the file,
//   and the first image has a colour table, its own or the global one.
// - ICO: the directory and every entry's image lie inside the file; an
//   embedded PNG is checked as a PNG, and an embedded bitmap is not RLE.
// - DDS: the header is whole, and the first image's pixels lie inside the
//   file.
// - TIFF: CheckTiff (TiffStructure.h).
FileInspection InspectFile(const ByteSource& file);

// The EXIF orientation tag read from a file's own bytes, for where WIC's
// metadata reader finds none: Wine 8's JPEG decoder has no metadata reader.

// The orientation tag (274) of a JPEG's EXIF segment (the first APP1 "Exif"
// before the scan, wherever it is) or of a TIFF's first IFD: 1 to 8, or 0
// where there is none or it is malformed.
uint16_t ExifOrientation(const ByteSource& file);

}  // namespace vistrel_view
