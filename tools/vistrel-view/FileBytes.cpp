#include "FileBytes.h"

#include <algorithm>
#include <cstring>

namespace vistrel_view {

size_t MemoryBytes::ReadAt(uint64_t offset, uint8_t* into, size_t size) const {
  if (offset >= size_ || size == 0) return 0;  // an empty read may come with no buffer at all
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
  std::memcpy(into, bytes_ + offset, count);
  return count;
}

size_t ByteRange::ReadAt(uint64_t offset, uint8_t* into, size_t size) const {
  if (offset >= size_) return 0;
  return file_.ReadAt(base_ + offset, into, static_cast<size_t>(std::min<uint64_t>(size, size_ - offset)));
}

}  // namespace vistrel_view
