#include "TiffStructure.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace vistrel_view {
namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kStripOffsetsTag = 273;
constexpr uint16_t kStripByteCountsTag = 279;
constexpr uint16_t kTileOffsetsTag = 324;
constexpr uint16_t kTileByteCountsTag = 325;
constexpr uint16_t kByteType = 1;
constexpr uint16_t kShortType = 3;
constexpr uint16_t kLongType = 4;
constexpr uint32_t kEntrySize = 12;

// The size of one value of each field type: TIFF 6.0's twelve and TIFF-EP's
// IFD (13); 0 for a type neither defines, which readers skip.
uint32_t TypeSize(uint32_t type) {
  static const uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < sizeof kSizes ? kSizes[type] : 0;
}

const char kDamagedChain[] = "a damaged TIFF, whose chain of image directories loops or leaves the file";

// A TIFF structure (a TIFF file, or the body of a JPEG's EXIF segment):
// offsets count from its first byte, `base` in `file`, and it ends `size`
// bytes later.
class TiffStructure {
 public:
  TiffStructure(const ByteSource& file, uint64_t base, uint64_t size) : file_(file), base_(base), size_(size) {}

  // False when it does not start as a TIFF; otherwise sets the byte order.
  bool ReadHeader(uint32_t& firstIfd) {
    uint8_t header[8];
    if (size_ < 8 || !ReadExactly(file_, base_, header, 8)) return false;
    if (std::memcmp(header, "II*\0", 4) == 0) {
      little_ = true;
    } else if (std::memcmp(header, "MM\0*", 4) == 0) {
      little_ = false;
    } else {
      return false;
    }
    firstIfd = U32(&header[4]);
    return true;
  }

  // The entries (12 bytes each) of the IFD at `offset`, as many as lie
  // inside; false when not even its count does.
  bool ReadEntries(uint64_t offset, std::vector<uint8_t>& entries, uint64_t& count) const {
    uint8_t countBytes[2];
    if (!LiesInside(offset, 2, size_) || !ReadExactly(file_, base_ + offset, countBytes, 2)) return false;
    count = U16(countBytes);
    const uint64_t inside = std::min(count, (size_ - offset - 2) / kEntrySize);
    entries.resize(static_cast<size_t>(inside * kEntrySize));
    return ReadExactly(file_, base_ + offset + 2, entries.data(), entries.size());
  }

  // The IFD at `offset` whole, with the next IFD's offset; false when any of
  // it lies outside.
  bool ReadIfd(uint64_t offset, std::vector<uint8_t>& entries, uint32_t& next) const {
    uint64_t count = 0;
    uint8_t nextBytes[4];
    if (!ReadEntries(offset, entries, count) || entries.size() != count * kEntrySize ||
        !LiesInside(offset + 2 + entries.size(), 4, size_) ||
        !ReadExactly(file_, base_ + offset + 2 + entries.size(), nextBytes, 4)) {
      return false;
    }
    next = U32(nextBytes);
    return true;
  }

  uint16_t Orientation() {
    uint32_t ifd = 0;
    std::vector<uint8_t> entries;
    uint64_t count = 0;
    if (!ReadHeader(ifd) || !ReadEntries(ifd, entries, count)) return 0;
    for (size_t entry = 0; entry + kEntrySize <= entries.size(); entry += kEntrySize) {
      // Tag, type, count, value (a SHORT sits in the first two bytes).
      const uint8_t* p = &entries[entry];
      if (U16(p) != kOrientationTag) continue;
      if (U16(p + 2) != kShortType || U32(p + 4) != 1) return 0;
      const uint16_t value = static_cast<uint16_t>(U16(p + 8));
      return value >= 1 && value <= 8 ? value : 0;
    }
    return 0;
  }

  TiffCheck Check() {
    uint32_t ifd = 0;
    if (!ReadHeader(ifd)) return {TiffVerdict::kNotTiff, {}};
    std::vector<uint32_t> visited;
    std::vector<uint8_t> entries;
    while (ifd != 0) {
      if (visited.size() == kMaxTiffIfds || std::find(visited.begin(), visited.end(), ifd) != visited.end()) {
        return {TiffVerdict::kDamaged, kDamagedChain};
      }
      visited.push_back(ifd);
      uint32_t next = 0;
      if (!ReadIfd(ifd, entries, next)) return {TiffVerdict::kDamaged, kDamagedChain};
      std::string damage = EntriesDamage(ifd, entries);
      if (!damage.empty()) return {TiffVerdict::kDamaged, std::move(damage)};
      ifd = next;
    }
    if (visited.empty()) return {TiffVerdict::kDamaged, kDamagedChain};
    return {TiffVerdict::kSound, {}};
  }

 private:
  // Where an entry's values lie: in the entry itself when they fit in its 4
  // bytes, or at the offset it holds.
  struct Values {
    uint32_t type, count;
    uint64_t at;
  };

  Values ValuesOf(const uint8_t* entry, uint64_t entryOffset) const {
    const uint32_t type = U16(entry + 2);
    const uint32_t count = U32(entry + 4);
    const uint64_t size = uint64_t{TypeSize(type)} * count;
    return {type, count, size <= 4 ? entryOffset + 8 : U32(entry + 8)};
  }

  // The i-th value of an unsigned integer entry (BYTE, SHORT or LONG), which
  // lies inside (EntriesDamage checks that first).
  uint32_t UnsignedValue(const Values& values, uint32_t i) const {
    uint8_t bytes[4] = {};
    const uint32_t size = TypeSize(values.type);
    ReadExactly(file_, base_ + values.at + uint64_t{i} * size, bytes, size);
    return size == 1 ? bytes[0] : size == 2 ? U16(bytes) : U32(bytes);
  }

  // Empty when every entry's values of the IFD at `ifd` lie inside and its
  // strips or tiles are sound; otherwise what is wrong.
  std::string EntriesDamage(uint64_t ifd, const std::vector<uint8_t>& entries) const {
    std::optional<Values> offsets[2], byteCounts[2];  // strips, tiles
    for (size_t entry = 0; entry < entries.size(); entry += kEntrySize) {
      const uint8_t* p = &entries[entry];
      const uint32_t tag = U16(p);
      const Values values = ValuesOf(p, ifd + 2 + entry);
      const uint64_t size = uint64_t{TypeSize(values.type)} * values.count;
      if (size > 4 && !LiesInside(values.at, size, size_)) {
        return "a damaged TIFF, whose values of tag " + std::to_string(tag) + " lie past the end of the file";
      }
      if (tag == kStripOffsetsTag) offsets[0] = values;
      if (tag == kStripByteCountsTag) byteCounts[0] = values;
      if (tag == kTileOffsetsTag) offsets[1] = values;
      if (tag == kTileByteCountsTag) byteCounts[1] = values;
    }
    for (int kind = 0; kind < 2; ++kind) {
      const char* what = kind == 0 ? "strips" : "tiles";
      if (!offsets[kind] || !byteCounts[kind]) continue;
      for (const Values& values : {*offsets[kind], *byteCounts[kind]}) {
        if (values.type != kByteType && values.type != kShortType && values.type != kLongType) {
          return std::string("a damaged TIFF, whose ") + what + "' offsets or byte counts are not whole numbers";
        }
      }
      if (offsets[kind]->count != byteCounts[kind]->count) {
        return std::string("a damaged TIFF, whose ") + what + "' offsets and byte counts differ in number";
      }
      for (uint32_t i = 0; i < offsets[kind]->count; ++i) {
        if (!LiesInside(UnsignedValue(*offsets[kind], i), UnsignedValue(*byteCounts[kind], i), size_)) {
          return std::string("a damaged TIFF, whose ") + what + " lie past the end of the file";
        }
      }
    }
    return {};
  }

  uint32_t U16(const uint8_t* p) const { return little_ ? LittleEndian16(p) : BigEndian16(p); }
  uint32_t U32(const uint8_t* p) const { return little_ ? LittleEndian32(p) : BigEndian32(p); }

  const ByteSource& file_;
  uint64_t base_;
  uint64_t size_;
  bool little_ = true;
};

}  // namespace

TiffCheck CheckTiff(const ByteSource& file) { return TiffStructure(file, 0, file.Size()).Check(); }

uint16_t TiffOrientation(const ByteSource& file, uint64_t base, uint64_t size) {
  return TiffStructure(file, base, size).Orientation();
}

}  // namespace vistrel_view
