// Test pictures drawn by code, the same bytes on every run: a zone plate and a
// detailed landscape. 8-bit sRGB-encoded RGBA, top row first, opaque.
#pragma once

#include <cstdint>
#include <vector>

namespace vistrel_test {

struct TestImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Grey rings, 0.5 + 0.5 cos(pi r^2 / (2 R)) in encoded values, r measured from
// the centre and R the distance to a corner: the frequency grows with r and
// reaches 0.5 cycles per pixel at the corners, the most a picture can hold.
TestImage ZonePlate(uint32_t width, uint32_t height);

// A landscape as a photograph shows one, with detail at every scale: sky with
// clouds and a sun, snowy mountains, a forest of conifers, a lake reflecting
// them with glints of sun, and a meadow of one-pixel grass blades and flowers.
TestImage Landscape(uint32_t width, uint32_t height);

// The nearest 8-bit sRGB encoding of a linear value from 0 to 1.
uint8_t EncodeSrgb(double linear);

}  // namespace vistrel_test
