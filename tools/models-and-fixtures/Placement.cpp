#include "Placement.h"

#include <algorithm>

namespace vistrel_test {
namespace {

Span Centred(double targetExtent, double imageExtent) { return {(targetExtent - imageExtent) / 2, imageExtent}; }

}  // namespace

Placement Fitted(Size source, Size target, double zoom) {
  const double fit = std::min(static_cast<double>(target.width) / source.width,
                              static_cast<double>(target.height) / source.height);
  const double scale = fit * zoom;
  return {Centred(target.width, source.width * scale), Centred(target.height, source.height * scale)};
}

Placement Moved(Placement placement, double dx, double dy) {
  placement.x.start += dx;
  placement.y.start += dy;
  return placement;
}

}  // namespace vistrel_test
