#include "plugin/Vistrel.h"

#include <cstdlib>

namespace vistrel {

Vistrel::Vistrel() = default;

void* Vistrel::operator new(std::size_t size) noexcept { return std::malloc(size); }

void Vistrel::operator delete(void* memory) noexcept { std::free(memory); }

Vistrel::~Vistrel() { ReleaseAll(); }

#if !defined(_MSC_VER)
// GCC lays out a virtual destructor as two table entries; the host calls one,
// Microsoft's scalar deleting destructor, so that is what this object offers.
void* Vistrel::ScalarDeletingDestructor(unsigned int flags) {
  this->~Vistrel();
  if (flags & 1u) operator delete(this);
  return this;
}
#endif

void Vistrel::ReleaseAll() {
  constantBuffer.Reset();
  inputLayout.Reset();
  vertexBuffer.Reset();
  indexBuffer.Reset();
  vertexShader.Reset();
  pixelShader.Reset();
}

void Vistrel::ReservedA() {}

void Vistrel::ReservedB() {}

}  // namespace vistrel
