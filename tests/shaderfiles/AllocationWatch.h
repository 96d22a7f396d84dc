// This test program remembers the largest single request for memory, so a
// test can tell whether a call tried to allocate a big buffer: the global
// operator new is replaced, and the program's own imports of the C runtime's
// malloc and calloc, which the vistrel_core objects linked into it call, are
// pointed at recording wrappers.
#pragma once

#include <cstddef>

namespace vistrel_test {

void ResetLargestAllocation();
// The largest size passed to operator new, malloc or calloc since the last reset.
std::size_t LargestAllocation();

}  // namespace vistrel_test
