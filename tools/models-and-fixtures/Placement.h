// Where the source image belongs in a target, worked out from what the host
// asks for: fitted with its aspect kept and centred, scaled about the target's
// centre by the zoom, then moved by whole target pixels.
#pragma once

#include "Size.h"

namespace vistrel_test {

// The image's extent along one axis, in target pixels (fractions allowed).
struct Span {
  double start;
  double extent;
  double end() const { return start + extent; }
};

struct Placement {
  Span x;
  Span y;
};

Placement Fitted(Size source, Size target, double zoom);

// `placement` moved right by `dx` and down by `dy` pixels.
Placement Moved(Placement placement, double dx, double dy);

}  // namespace vistrel_test
