#include "containers/ByteBuffer.h"

#include <cstdlib>
#include <cstring>

namespace vistrel {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  ByteBuffer taken;
  taken.swap(other);
  swap(taken);
  return *this;
}

// Frees only memory it holds: its frees match its allocations one for one.
ByteBuffer::~ByteBuffer() {
  if (bytes_ != nullptr) std::free(bytes_);
}

bool ByteBuffer::resize(size_t size) {
  if (size <= size_) {
    size_ = size;
    return true;
  }
  auto* const bytes = static_cast<uint8_t*>(std::malloc(size));
  if (bytes == nullptr) return false;
  if (size_ != 0) std::memcpy(bytes, bytes_, size_);
  std::memset(bytes + size_, 0, size - size_);
  if (bytes_ != nullptr) std::free(bytes_);
  bytes_ = bytes;
  size_ = size;
  return true;
}

void ByteBuffer::swap(ByteBuffer& other) noexcept {
  uint8_t* const bytes = bytes_;
  const size_t size = size_;
  bytes_ = other.bytes_;
  size_ = other.size_;
  other.bytes_ = bytes;
  other.size_ = size;
}

}  // namespace vistrel
