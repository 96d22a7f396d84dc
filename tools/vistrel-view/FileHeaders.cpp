#include "FileHeaders.h"

#include <algorithm>
#include <cstring>

#include "TiffStructure.h"

namespace vistrel_view {
namespace {

const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// `candidate` where a side of it is larger than any of `size`.
void KeepLargest(std::optional<PixelSize>& size, const std::optional<PixelSize>& candidate) {
  const auto side = [](const PixelSize& s) { return std::max(s.width, s.height); };
  if (candidate && (!size || side(*candidate) > side(*size))) size = candidate;
}

// A PNG (its signature already seen): the IHDR's size, and every chunk up to
// IEND inside the file. A file that ends where a chunk would start is left to
// the decoder.
FileInspection InspectPng(const ByteSource& png) {
  FileInspection result;
  uint8_t header[16];  // the first chunk's length and type, then the IHDR's width and height
  if (ReadExactly(png, 8, header, sizeof header) && BigEndian32(header) == 13 &&
      std::memcmp(&header[4], "IHDR", 4) == 0) {
    result.size = PixelSize{BigEndian32(&header[8]), BigEndian32(&header[12])};
  }
  for (uint64_t at = 8; at < png.Size();) {
    uint8_t chunk[8];  // length, type
    const bool whole = ReadExactly(png, at, chunk, 8);
    const uint32_t length = whole ? BigEndian32(chunk) : 0;
    // After the length and the type: the data and the CRC. PNG's lengths stop at 2^31 - 1.
    if (!whole || length > 0x7FFFFFFF || !LiesInside(at + 8, uint64_t{length} + 4, png.Size())) {
      result.damage = "a damaged PNG, whose chunk runs past the end of the file";
      break;
    }
    if (std::memcmp(&chunk[4], "IEND", 4) == 0) break;
    at += 12 + uint64_t{length};
  }
  return result;
}

bool IsFrameHeader(uint8_t marker) {
  // SOF0 to SOF15, but DHT (C4), JPG (C8) and DAC (CC) share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

constexpr uint8_t kStartOfScan = 0xDA;

// A JPEG segment before the scan: its marker, and where its data lies (after
// the 16-bit length, which counts itself).
struct JpegSegment {
  uint8_t marker;
  uint64_t data;
  uint32_t dataSize;
};

enum class JpegWalk {
  kScan,     // reached the start of scan, whose segment was visited too
  kStopped,  // the visit asked to stop
  kBroken,   // a segment not well formed, or the end of the image or of the file, before the scan
};

bool StartsAsJpeg(const ByteSource& file) {
  uint8_t start[2];
  return ReadExactly(file, 0, start, 2) && start[0] == 0xFF && start[1] == 0xD8;
}

// Calls `visit` with each segment from the start of image up to and with the
// start of scan, skipping fill bytes and seeking past each segment's data,
// until `visit` returns true. libjpeg reads on past what stops this walk (it
// skips bytes other than FF before a marker, FF 00, and segments' lengths
// below 2), so a frame header there would be found by it and not here.
template <typename Visit>
JpegWalk WalkJpegSegments(const ByteSource& file, Visit visit) {
  for (uint64_t at = 2;;) {
    uint8_t head[4];
    if (!ReadExactly(file, at, head, 2) || head[0] != 0xFF) return JpegWalk::kBroken;
    const uint8_t marker = head[1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0x00 || marker == 0xD9) return JpegWalk::kBroken;  // FF 00 (no marker), end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {      // TEM and RSTn stand alone, with no length
      at += 2;
      continue;
    }
    if (!ReadExactly(file, at + 2, &head[2], 2)) return JpegWalk::kBroken;
    const uint32_t length = BigEndian16(&head[2]);
    if (length < 2 || !LiesInside(at + 2, length, file.Size())) return JpegWalk::kBroken;
    if (visit(JpegSegment{marker, at + 4, length - 2})) return JpegWalk::kStopped;
    if (marker == kStartOfScan) return JpegWalk::kScan;
    at += 2 + uint64_t{length};
  }
}

FileInspection InspectJpeg(const ByteSource& file) {
  FileInspection result;
  bool frameHeader = false;
  const JpegWalk walk = WalkJpegSegments(file, [&](const JpegSegment& segment) {
    if (frameHeader || !IsFrameHeader(segment.marker)) return false;
    frameHeader = true;
    // Precision, height, width.
    uint8_t frame[5];
    if (segment.dataSize >= 5 && ReadExactly(file, segment.data, frame, 5)) {
      result.size = PixelSize{BigEndian16(&frame[3]), BigEndian16(&frame[1])};
    }
    return false;
  });
  if (walk != JpegWalk::kScan || !result.size) {
    result.damage = "a damaged JPEG, whose segments before the scan are not well formed, or hold no frame header";
  }
  return result;
}

// The bytes of a GIF colour table whose size is in `flags`' low 3 bits.
uint64_t GifColourTableSize(uint8_t flags) { return 3 * (uint64_t{2} << (flags & 7)); }

// Skips the sub-blocks at `at` (each a length byte and that many bytes, up to
// one of length 0); false when they run past the end of the file.
bool SkipGifSubBlocks(const ByteSource& gif, uint64_t& at) {
  for (;;) {
    uint8_t length;
    if (!ReadExactly(gif, at, &length, 1)) return false;
    at += 1 + uint64_t{length};
    if (length == 0) return true;
  }
}

// A GIF (its signature already seen): the screen's and the first image's
// sizes, and the blocks up to the first image's end.
FileInspection InspectGif(const ByteSource& gif) {
  FileInspection result;
  uint8_t screen[13];  // signature, logical screen descriptor
  const size_t got = gif.ReadAt(0, screen, sizeof screen);
  if (got >= 10) result.size = PixelSize{LittleEndian16(&screen[6]), LittleEndian16(&screen[8])};
  const auto damaged = [&](const char* what) {
    result.damage = std::string("a damaged GIF, ") + what;
    return result;
  };
  if (got < sizeof screen) return damaged("whose header is cut short");
  const bool globalTable = (screen[10] & 0x80) != 0;
  uint64_t at = sizeof screen + (globalTable ? GifColourTableSize(screen[10]) : 0);
  for (;;) {
    uint8_t introducer;
    if (!ReadExactly(gif, at, &introducer, 1)) return damaged("which ends before its first image");
    if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      at += 2;
      if (!SkipGifSubBlocks(gif, at)) return damaged("whose extension runs past the end of the file");
      continue;
    }
    if (introducer != 0x2C)
      return damaged("which has no image, or a block of no kind GIF knows, before its first image");
    uint8_t image[9];  // left, top, width, height, flags
    if (!ReadExactly(gif, at + 1, image, sizeof image))
      return damaged("whose first image runs past the end of the file");
    KeepLargest(result.size, PixelSize{LittleEndian16(&image[4]), LittleEndian16(&image[6])});
    const bool localTable = (image[8] & 0x80) != 0;
    if (!globalTable && !localTable) {
      result.damage = "a GIF without a colour table, neither a global one nor its first image's own";
      return result;
    }
    // Then the image's own table, the LZW code size, and the data's sub-blocks.
    at += 1 + sizeof image + (localTable ? GifColourTableSize(image[8]) : 0) + 1;
    if (!SkipGifSubBlocks(gif, at)) return damaged("whose first image runs past the end of the file");
    result.gifFirstImageEnd = at;
    return result;
  }
}

// An icon file (its header already seen): the directory, and each entry's
// image, an embedded PNG or a bitmap without its file header.
FileInspection InspectIco(const ByteSource& ico) {
  FileInspection result;
  uint8_t header[6];
  ReadExactly(ico, 0, header, sizeof header);
  const uint32_t count = LittleEndian16(&header[4]);
  if (!LiesInside(6, uint64_t{count} * 16, ico.Size())) {
    result.damage = "a damaged ICO, whose directory runs past the end of the file";
    return result;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[16];  // width, height, colours, reserved, planes, bits, bytes, offset
    ReadExactly(ico, 6 + uint64_t{i} * 16, entry, sizeof entry);
    const uint32_t bytes = LittleEndian32(&entry[8]);
    const uint32_t offset = LittleEndian32(&entry[12]);
    const std::string which = "a damaged ICO, whose image " + std::to_string(i + 1);
    if (!LiesInside(offset, bytes, ico.Size())) {
      result.damage = which + " lies past the end of the file";
      return result;
    }
    const ByteRange image(ico, offset, bytes);
    uint8_t start[20];  // a PNG's signature, or a bitmap header's size, width, height, planes, bits and compression
    const size_t got = image.ReadAt(0, start, sizeof start);
    if (got >= 8 && std::memcmp(start, kPngSignature, 8) == 0) {
      const FileInspection png = InspectPng(image);
      KeepLargest(result.size, png.size);
      if (!png.damage.empty()) {
        result.damage = which + " is " + png.damage;
        return result;
      }
    } else if (got == sizeof start && LittleEndian32(start) >= 40) {
      // The height counts the mask's rows too.
      const auto side = [](uint32_t value) { return value >> 31 ? 0u - value : value; };
      KeepLargest(result.size, PixelSize{side(LittleEndian32(&start[4])), side(LittleEndian32(&start[8])) / 2});
      const uint32_t compression = LittleEndian32(&start[16]);
      if (compression == 1 || compression == 2) {
        result.damage = which + " is an RLE bitmap, which an icon's may not be";
        return result;
      }
    }
  }
  return result;
}

// The bytes of a DDS file's first image, from its pixel format (4 bytes at
// `fourCc`, then its flags and bits a pixel) and for a DX10 header its DXGI
// format; 0 for a format not known here, which the decoder judges.
uint64_t DdsFirstImageBytes(uint32_t width, uint32_t height, const uint8_t* fourCc, uint32_t flags,
                            uint32_t bitsPerPixel, std::optional<uint32_t> dxgiFormat) {
  uint32_t blockBytes = 0;  // a block of 4 x 4 pixels
  if (dxgiFormat) {
    const uint32_t f = *dxgiFormat;
    if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) blockBytes = 8;                           // BC1, BC4
    if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99)) blockBytes = 16;  // BC2, BC3, BC5 to BC7
  } else if (flags & 0x4) {                                                                     // a four-character code
    for (const char* code : {"DXT1", "ATI1", "BC4U", "BC4S"}) {
      if (std::memcmp(fourCc, code, 4) == 0) blockBytes = 8;
    }
    for (const char* code : {"DXT2", "DXT3", "DXT4", "DXT5", "ATI2", "BC5U", "BC5S"}) {
      if (std::memcmp(fourCc, code, 4) == 0) blockBytes = 16;
    }
  } else if ((flags & (0x2 | 0x40 | 0x200 | 0x20000)) && bitsPerPixel >= 1 && bitsPerPixel <= 128) {
    // Alpha, RGB, YUV or luminance, uncompressed: each row whole bytes.
    return (uint64_t{width} * bitsPerPixel + 7) / 8 * height;
  }
  return (uint64_t{width} + 3) / 4 * ((uint64_t{height} + 3) / 4) * blockBytes;
}

// A DDS file (its magic already seen): the header's size, and the first
// image's pixels inside the file.
FileInspection InspectDds(const ByteSource& dds) {
  FileInspection result;
  uint8_t header[148];  // magic, DDS_HEADER (124 bytes), DDS_HEADER_DXT10 (20 bytes) when there is one
  const size_t got = dds.ReadAt(0, header, sizeof header);
  const bool dx10 = got >= 128 && std::memcmp(&header[84], "DX10", 4) == 0;
  if (got < 128 || (dx10 && got < 148)) {
    result.damage = "a damaged DDS, whose header is cut short";
    return result;
  }
  const uint32_t height = LittleEndian32(&header[12]);
  const uint32_t width = LittleEndian32(&header[16]);
  result.size = PixelSize{width, height};
  if (width > 0x10000 || height > 0x10000) return result;  // refused for its size
  const uint64_t bytes =
      DdsFirstImageBytes(width, height, &header[84], LittleEndian32(&header[80]), LittleEndian32(&header[88]),
                         dx10 ? std::optional<uint32_t>(LittleEndian32(&header[128])) : std::nullopt);
  if (!LiesInside(dx10 ? 148 : 128, bytes, dds.Size())) {
    result.damage = "a damaged DDS, whose first image's pixels run past the end of the file";
  }
  return result;
}

}  // namespace

FileInspection InspectFile(const ByteSource& file) {
  uint8_t start[8] = {};
  file.ReadAt(0, start, sizeof start);
  if (std::memcmp(start, kPngSignature, 8) == 0) return InspectPng(file);
  if (StartsAsJpeg(file)) return InspectJpeg(file);
  if (std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0) return InspectGif(file);
  // An icon file's header: reserved 0, type 1. (An uncompressed TGA may start 0 0 2 0, as a cursor would.)
  if (file.Size() >= 6 && start[0] == 0 && start[1] == 0 && start[2] == 1 && start[3] == 0) {
    return InspectIco(file);
  }
  if (std::memcmp(start, "DDS ", 4) == 0) return InspectDds(file);
  FileInspection result;
  TiffCheck tiff = CheckTiff(file);
  if (tiff.verdict == TiffVerdict::kDamaged) result.damage = std::move(tiff.damage);
  return result;
}

uint16_t ExifOrientation(const ByteSource& file) {
  if (!StartsAsJpeg(file)) return TiffOrientation(file, 0, file.Size());
  uint16_t orientation = 0;
  WalkJpegSegments(file, [&](const JpegSegment& segment) {
    if (segment.marker != 0xE1 || segment.dataSize < 6) return false;
    char name[6];
    if (!ReadExactly(file, segment.data, name, 6) || std::memcmp(name, "Exif\0\0", 6) != 0) return false;
    orientation = TiffOrientation(file, segment.data + 6, segment.dataSize - 6);
    return true;
  });
  return orientation;
}

}  // namespace vistrel_view
