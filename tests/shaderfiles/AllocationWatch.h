// This test program replaces the global operator new to remember the largest
// single request, so a test can tell whether a call tried to allocate a big
// buffer. The vistrel_core objects linked into the program use it too.
#pragma once

#include <cstddef>

namespace vistrel_test {

void ResetLargestAllocation();
// The largest size passed to operator new since the last reset.
std::size_t LargestAllocation();

}  // namespace vistrel_test
