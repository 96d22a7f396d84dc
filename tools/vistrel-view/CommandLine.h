// The viewer's command line: what to show, and where to draw it.
#pragma once

#include <cstdint>
#include <string>

#include "ImageWriting.h"
#include "Scene.h"

namespace vistrel_view {

// The zoom the viewer lets its user ask for, on the command line and with the
// wheel (the plug-in itself takes any zoom). Past a zoom of about 2^24 over the
// target's width the clip coordinates are too large for their precision, and
// Mesa behind Wine's Direct3D leaves parts of a frame black: an edge column
// first (from about zoom 2600 in an 8192-pixel-wide target, 42000 at 800 x
// 600), half the frame from about 1.7e7. The top keeps a wide margin below
// that for the largest target; the bottom is where a picture shrinks to a few
// pixels. UsageText() and the --zoom message state the same range.
constexpr float kMinZoom = 0.01f;
constexpr float kMaxZoom = 100.0f;

struct CursorDrag {
  int32_t fromX, fromY, toX, toY;
};

struct Options {
  bool help = false;
  std::wstring imagePath;
  std::wstring outputPath;  // empty: show a window
  ImageFormat outputFormat = ImageFormat::kPng;  // told by outputPath's extension
  std::wstring pluginPath;  // empty: Vistrel.dll beside the executable
  uint32_t width = 800;
  uint32_t height = 600;
  float zoom = 1.0f;
  bool hasDrag = false;
  CursorDrag drag = {};
  Filtering filtering = Filtering::kLinearLight;  // --stored-values: kStoredValues
  bool pixelView = false;                          // nearest-texel magnification
};

// Parses argv[1..argc-1]; throws Failure(kExitBadOptions) on anything wrong.
// Looks at nothing but the arguments, so its verdict is the same with or
// without a display.
Options ParseCommandLine(int argc, const wchar_t* const* argv);

// The --help text, exit codes included.
const wchar_t* UsageText();

}  // namespace vistrel_view
