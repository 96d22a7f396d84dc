// The expected frame, pixel by pixel: which source texel each target pixel
// shows through a point sampler, or the black bar, for an image where a
// Placement puts it. A pixel whose centre lies within kEdgeMargin of an image
// edge or of a texel boundary may show either side, so the model gives up to
// two texels along each axis.
#pragma once

#include <cstdint>

#include "Placement.h"
#include "ReferenceViewMath.h"
#include "Size.h"

namespace vistrel_test {

// How near a pixel's centre may lie to a boundary before rounding may put
// it on either side.
constexpr double kEdgeMargin = 0.25;

// The texels one pixel may show along one axis; kBarTexel for the bar.
constexpr int kBarTexel = -1;
struct AxisTexels {
  int texel[2];
  int count;
};
AxisTexels TexelsAt(const Span& span, uint32_t sourceExtent, uint32_t pixel);

// Where the view model (ReferenceViewMath.h) puts the image: the state the
// plug-in was given, with the target's size of the Render.
Placement PlacementOf(const reference::View& view);

}  // namespace vistrel_test
