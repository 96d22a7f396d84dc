// libFuzzer target for the viewer's own readers of a file's bytes
// (tools/vistrel-view/FileHeaders.cpp): the header's size, the EXIF
// orientation and the TIFF chain check, built natively with ASan and UBSan by
// scripts/fuzz.sh. Every input is read through a ByteSource as the viewer
// reads a file, and the answers must stay in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FileHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vistrel_view::MemoryBytes file(data, size);
  vistrel_view::HeaderPixelSize(file);
  if (vistrel_view::ExifOrientation(file) > 8) std::abort();
  const vistrel_view::TiffChain chain = vistrel_view::CheckTiffChain(file);
  const bool tiff = size >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                                  (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
  if ((chain == vistrel_view::TiffChain::kNotTiff) == (tiff && size >= 8)) std::abort();
  return 0;
}
