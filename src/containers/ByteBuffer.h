// An owning array of bytes that reports allocation failure instead of
// throwing: the library is built without exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // Makes the buffer `size` bytes long: the bytes it held stay, the new ones
  // are zero. False when the memory cannot be had; the buffer is then as it
  // was. Shrinking keeps the memory and cannot fail.
  bool resize(size_t size);
  void swap(ByteBuffer& other) noexcept;

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return bytes_; }
  uint8_t* end() { return bytes_ + size_; }
  const uint8_t* begin() const { return bytes_; }
  const uint8_t* end() const { return bytes_ + size_; }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vistrel
