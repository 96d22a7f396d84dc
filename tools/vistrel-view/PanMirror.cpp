#include "PanMirror.h"

#include <algorithm>
#include <cmath>

namespace vistrel_view {
namespace {

// Half the image's extent in target pixels at zoom 1: fitted with its aspect
// kept, it fills the target on one axis.
struct HalfExtent {
  double x, y;
};

HalfExtent FittedHalfExtent(const PanGeometry& geometry) {
  const double imageAspect = static_cast<double>(geometry.imageWidth) / geometry.imageHeight;
  const double targetAspect = static_cast<double>(geometry.targetWidth) / geometry.targetHeight;
  const double halfWidth = geometry.targetWidth / 2.0;
  const double halfHeight = geometry.targetHeight / 2.0;
  if (imageAspect > targetAspect) return {halfWidth, halfWidth / imageAspect};
  return {halfHeight * imageAspect, halfHeight};
}

double Limited(double pan, float zoom) {
  const double limit = std::max(0.0, (double{zoom} - 1.0) / zoom);
  return std::clamp(pan, -limit, limit);
}

}  // namespace

void PanMirror::Limit(float zoom) {
  x_ = Limited(x_, zoom);
  y_ = Limited(y_, zoom);
  exactX_ = Limited(exactX_, zoom);
  exactY_ = Limited(exactY_, zoom);
}

void PanMirror::Drag(const PanGeometry& geometry, float zoom, CursorStep step) {
  const HalfExtent half = FittedHalfExtent(geometry);
  x_ = exactX_ = Limited(x_ - step.x / (half.x * zoom), zoom);
  y_ = exactY_ = Limited(y_ - step.y / (half.y * zoom), zoom);
}

CursorStep PanMirror::ZoomAbout(const PanGeometry& geometry, float from, float to, int32_t cursorX,
                                int32_t cursorY) {
  const HalfExtent half = FittedHalfExtent(geometry);
  // The cursor pixel's centre and the image's centre, from the target's centre.
  const double pointX = cursorX + 0.5 - geometry.targetWidth / 2.0;
  const double pointY = cursorY + 0.5 - geometry.targetHeight / 2.0;
  const double centreX = -exactX_ * half.x * from;
  const double centreY = -exactY_ * half.y * from;
  // Zooming scales the distance from the point to the centre.
  const double ratio = double{to} / from;
  const double wantedX = pointX - (pointX - centreX) * ratio;
  const double wantedY = pointY - (pointY - centreY) * ratio;
  Limit(to);
  const double exactX = Limited(-wantedX / (half.x * to), to);
  const double exactY = Limited(-wantedY / (half.y * to), to);
  const CursorStep step = {static_cast<int32_t>(std::lround((x_ - exactX) * half.x * to)),
                           static_cast<int32_t>(std::lround((y_ - exactY) * half.y * to))};
  Drag(geometry, to, step);
  exactX_ = exactX;
  exactY_ = exactY;
  return step;
}

}  // namespace vistrel_view
