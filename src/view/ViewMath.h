// The view transform as plain functions over plain values: the image's scale
// in the target, the pan that follows a drag, and the pan's clamp.
//
// All arithmetic is single precision, one rounding per operation in the order
// written; the grouping is deliberate, since algebraically equal forms differ
// in the last bits for some inputs.
#pragma once

#include <cstdint>

#include "view/ViewConstants.h"

namespace vistrel {

struct Size {
  uint32_t width;
  uint32_t height;
};

struct Scale {
  float x;
  float y;
};

// An unsigned size as the nearest float (a width of -1 counts as 2^32).
float ToFloat(uint32_t value);

// The projection's scales: the source fitted into the target with its aspect
// kept, times `zoom`.
Scale FitScale(float zoom, Size source, Size target);

// Moves the pan by a cursor step of (previous - current), in target pixels.
// An axis whose new value would be NaN keeps its value.
void DragPan(float zoom, Size source, Size target, int32_t previousX, int32_t previousY,
             int32_t cursorX, int32_t cursorY, float& panX, float& panY);

// Holds both pans within +-((zoom - 1) / zoom); below zoom 1 that is 0.
// A NaN limit (infinite or NaN zoom) leaves the pans as they are.
void ClampPan(float zoom, float& panX, float& panY);

// Writes the world, view and projection blocks; the tail is left alone.
void WriteViewBlocks(ViewConstants& constants, Scale scale, float panX, float panY);

}  // namespace vistrel
