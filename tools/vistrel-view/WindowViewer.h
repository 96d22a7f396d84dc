// The window: the image in a resizable window, panned by left-button drags and
// zoomed by the mouse wheel about the cursor.
#pragma once

#include <cstdint>

#include "CommandLine.h"
#include "RenderingPipelinePlugin.h"
#include "Scene.h"

namespace vistrel_view {

// The plug-in's pan as the host can follow it, so that the window can zoom
// about the cursor. The plug-in takes no pan, only drags: SetViewParams with
// dragState 1 moves the image by the cursor's step since the last call (in
// target pixels, at the size of the last Render), and every call holds the pan
// to its limit of (zoom - 1) / zoom of the image's half-extent. So the host
// keeps the same pan, works out where the image lies, and reaches the pan it
// wants by a drag of its own: exact to a whole pixel of the cursor, and only
// within the limit. The wheel's pan is kept exact beside it, so that the part
// below a pixel that each drag leaves out is not lost: however many notches,
// the plug-in's pan stays within half a pixel of it.

struct PanGeometry {
  uint32_t imageWidth, imageHeight;
  uint32_t targetWidth, targetHeight;  // of the plug-in's last Render
};

struct CursorStep {
  int32_t x, y;
};

class PanMirror {
 public:
  // As the plug-in does on every SetViewParams: the pan held to the limit of
  // `zoom` (0 at zoom 1 and below, which centres the image).
  void Limit(float zoom);

  // A drag step of the cursor by `step` target pixels at `zoom`, then Limit.
  // The exact pan becomes the plug-in's.
  void Drag(const PanGeometry& geometry, float zoom, CursorStep step);

  // The zoom goes from `from` to `to`: Limit(to), then the cursor step whose
  // drag keeps the image point under the cursor's pixel where it is, or as
  // near as the limit allows, in the exact pan; the step is the nearest whole
  // one to it, is applied here too, and is for the host to hand to the
  // plug-in as a drag.
  CursorStep ZoomAbout(const PanGeometry& geometry, float from, float to, int32_t cursorX, int32_t cursorY);

 private:
  // In the plug-in's units: a pan of p puts the image's centre -p times its
  // half-extent (at the zoom) from the target's centre, on each axis.
  double x_ = 0.0;
  double y_ = 0.0;
  // The pan the wheel aims at, in the same units, not rounded to a pixel.
  double exactX_ = 0.0;
  double exactY_ = 0.0;
};

// Window mode: the image in a resizable window, panned by left-button drags
// and zoomed by the mouse wheel.

// Runs until the window is closed. `plugin` must be initialised.
// Throws Failure.
void RunWindow(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options);

}  // namespace vistrel_view
