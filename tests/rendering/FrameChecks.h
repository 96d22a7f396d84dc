// GoogleTest checks of a frame against where the image belongs in it.
#pragma once

#include "Frame.h"
#include "Placement.h"

namespace vistrel_test {

// Along the frame's middle row and middle column: every pixel is a source
// cell or opaque black, and each cell boundary and image edge that falls
// within the frame is where `placement` puts it, within a pixel.
void ExpectPlacement(const Frame& frame, const Placement& placement);

// Every pixel wholly outside the image is opaque black (0, 0, 0, 255).
void ExpectBarsBlack(const Frame& frame, const Placement& placement);

// The pixel just inside each corner of the image shows that corner's cell:
// top-left of the source at the top-left, and so on.
void ExpectCornerCells(const Frame& frame, const Placement& placement);

}  // namespace vistrel_test
