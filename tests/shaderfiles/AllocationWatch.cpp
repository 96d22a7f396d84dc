#include "AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> largest{0};

void Remember(std::size_t size) {
  std::size_t seen = largest.load();
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
}

}  // namespace

namespace vistrel_test {

void ResetLargestAllocation() { largest.store(0); }
std::size_t LargestAllocation() { return largest.load(); }

}  // namespace vistrel_test

// The array, nothrow and sized forms of the standard library all end here.
void* operator new(std::size_t size) {
  Remember(size);
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
