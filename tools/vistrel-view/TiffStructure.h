// A TIFF structure's image directories (IFDs), checked before a decoder or a
// metadata reader sees them: Wine's crash on a chain of IFDs that loops or
// leaves the file, and on an entry whose values or strips lie past its end.
// Plain C++, fuzzed natively (tests/fuzz).
#pragma once

#include <cstdint>
#include <string>

#include "FileBytes.h"

namespace vistrel_view {

// The most IFDs a sound chain has here; a file of more is taken as damaged.
constexpr uint32_t kMaxTiffIfds = 1024;

enum class TiffVerdict {
  kNotTiff,  // not a classic TIFF (II*\0 or MM\0*)
  kSound,
  kDamaged,
};

struct TiffCheck {
  TiffVerdict verdict;
  std::string damage;  // for kDamaged: "a damaged TIFF, whose ..."
};

// A TIFF file is sound when its chain of IFDs has one to kMaxTiffIfds IFDs,
// each whole inside the file and none visited twice; when every entry's values
// of a type TIFF defines lie inside the file; and when the strip (or tile)
// offsets and byte counts of each IFD are as many and their strips lie inside
// the file.
TiffCheck CheckTiff(const ByteSource& file);

// The orientation tag (274) of the first IFD of the TIFF structure of `size`
// bytes at `base` in `file` (a TIFF file, or the body of a JPEG's EXIF
// segment): 1 to 8, or 0 where there is none, it is malformed, or it lies
// outside the structure.
uint16_t TiffOrientation(const ByteSource& file, uint64_t base, uint64_t size);

}  // namespace vistrel_view
