#include "PixelModel.h"

#include <cmath>

namespace vistrel_test {
namespace {

int TexelOf(double centre, const Span& span, uint32_t sourceExtent) {
  const double u = (centre - span.start) / span.extent;
  if (u < 0.0 || u >= 1.0) return kBarTexel;
  return static_cast<int>(std::floor(u * sourceExtent));
}

}  // namespace

AxisTexels TexelsAt(const Span& span, uint32_t sourceExtent, uint32_t pixel) {
  const double centre = pixel + 0.5;
  const int low = TexelOf(centre - kEdgeMargin, span, sourceExtent);
  const int high = TexelOf(centre + kEdgeMargin, span, sourceExtent);
  if (low == high) return {{low, low}, 1};
  return {{low, high}, 2};
}

// The quad's corners run from -1 to 1 with u = 0 at x = 1; the world block
// adds the pan, the view block mirrors x, and the projection scales: the
// image spans -sx (1 + panX) to sx (1 - panX) in x and sy (1 + panY) (its
// top) to -sy (1 - panY) in y, in normalised device coordinates.
Placement PlacementOf(const reference::View& view) {
  float sx = 0.0f, sy = 0.0f;
  reference::Scales(view, sx, sy);
  const double width = view.targetWidth;
  const double height = view.targetHeight;
  const Span x{(1.0 - sx * (1.0 + view.panX)) / 2.0 * width, sx * width};
  const Span y{(1.0 - sy * (1.0 + view.panY)) / 2.0 * height, sy * height};
  return {x, y};
}

}  // namespace vistrel_test
