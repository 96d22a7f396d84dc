// A file's bytes as the viewer's own readers see them (FileHeaders.h,
// TiffStructure.h, RleBitmap.h). Plain C++ without Windows, so that it builds
// natively too, for the fuzzer (tests/fuzz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrel_view {

// A file's bytes, read where they are wanted: the readers seek past what they
// skip, so that how far into a file something lies costs nothing.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes at `offset` into `into`; how many there were (fewer at
  // the end, or where the file cannot be read).
  virtual size_t ReadAt(uint64_t offset, uint8_t* into, size_t size) const = 0;
  virtual uint64_t Size() const = 0;
};

// Bytes in memory.
class MemoryBytes final : public ByteSource {
 public:
  MemoryBytes(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  explicit MemoryBytes(const std::vector<uint8_t>& bytes) : MemoryBytes(bytes.data(), bytes.size()) {}
  size_t ReadAt(uint64_t offset, uint8_t* into, size_t size) const override;
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
};

// `size` bytes of another source from `base` on, as a source of their own: an
// image inside an icon file, say. The caller keeps it inside `file`.
class ByteRange final : public ByteSource {
 public:
  ByteRange(const ByteSource& file, uint64_t base, uint64_t size) : file_(file), base_(base), size_(size) {}
  size_t ReadAt(uint64_t offset, uint8_t* into, size_t size) const override;
  uint64_t Size() const override { return size_; }

 private:
  const ByteSource& file_;
  uint64_t base_;
  uint64_t size_;
};

// Exactly `size` bytes at `offset`, or false.
inline bool ReadExactly(const ByteSource& file, uint64_t offset, void* into, size_t size) {
  return file.ReadAt(offset, static_cast<uint8_t*>(into), size) == size;
}

// Whether `size` bytes at `offset` lie inside a source of `total` bytes,
// without overflow.
inline bool LiesInside(uint64_t offset, uint64_t size, uint64_t total) {
  return offset <= total && size <= total - offset;
}

inline uint32_t BigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
inline uint32_t BigEndian32(const uint8_t* p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }
inline uint32_t LittleEndian16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
inline uint32_t LittleEndian32(const uint8_t* p) { return LittleEndian16(p) | LittleEndian16(p + 2) << 16; }

}  // namespace vistrel_view
