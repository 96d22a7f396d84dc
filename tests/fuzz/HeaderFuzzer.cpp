// libFuzzer target for the viewer's own readers of a file's bytes
// (tools/vistrel-view/FileHeaders.cpp, TiffStructure.cpp, RleBitmap.cpp): the
// checks of PNG chunks, JPEG segments, GIF blocks, icon entries (embedded PNGs
// included), DDS headers and TIFF directories with their entries and strips,
// the EXIF orientation, and the RLE bitmap decoder, built natively with ASan
// and UBSan by scripts/fuzz.sh. Every input is read through a ByteSource as
// the viewer reads a file, and the answers must stay in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FileHeaders.h"
#include "RleBitmap.h"
#include "TiffStructure.h"

namespace {

// The sides of the RLE bitmaps decoded here: below the viewer's 8192, so that
// each input decodes quickly (the decoder's steps do not depend on the size).
constexpr uint32_t kMaxSide = 1024;

void CheckInspection(const vistrel_view::MemoryBytes& file) {
  const vistrel_view::FileInspection inspection = vistrel_view::InspectFile(file);
  // A GIF's first image ends inside the file, past its header.
  if (inspection.gifFirstImageEnd &&
      (*inspection.gifFirstImageEnd > file.Size() || *inspection.gifFirstImageEnd < 13)) {
    std::abort();
  }
  if (inspection.gifFirstImageEnd && !inspection.damage.empty()) std::abort();
}

void CheckTiff(const vistrel_view::MemoryBytes& file, const uint8_t* data, size_t size) {
  const vistrel_view::TiffCheck check = vistrel_view::CheckTiff(file);
  const bool tiff = size >= 8 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                                  (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
  if ((check.verdict == vistrel_view::TiffVerdict::kNotTiff) == tiff) std::abort();
  if ((check.verdict == vistrel_view::TiffVerdict::kDamaged) == check.damage.empty()) std::abort();
}

void DecodeRle(const vistrel_view::MemoryBytes& file) {
  const vistrel_view::RleBitmapRead read = vistrel_view::ReadRleBitmapHeader(file);
  if (read.kind != vistrel_view::RleBitmapKind::kRle) return;
  const vistrel_view::RleBitmapHeader& header = read.header;
  if (header.palette.size() != (size_t{4} << header.bitsPerPixel)) std::abort();
  if (header.width > kMaxSide || header.height > kMaxSide) return;
  const std::vector<uint8_t> rgba = vistrel_view::DecodeRleBitmap(file, header);
  if (rgba.size() != size_t{header.width} * header.height * 4) std::abort();
  for (size_t at = 3; at < rgba.size(); at += 4) {
    if (rgba[at] != 255) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vistrel_view::MemoryBytes file(data, size);
  CheckInspection(file);
  if (vistrel_view::ExifOrientation(file) > 8) std::abort();
  CheckTiff(file, data, size);
  DecodeRle(file);
  return 0;
}
