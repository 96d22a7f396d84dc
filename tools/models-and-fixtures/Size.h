// A width and a height in pixels, of a source image or a render target.
#pragma once

#include <cstdint>

namespace vistrel_test {

struct Size {
  uint32_t width;
  uint32_t height;
};

}  // namespace vistrel_test
