// The viewer's command line: what to show, and where to draw it.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel_view {

// The zoom the viewer lets its user ask for, on the command line and with the
// wheel (the plug-in itself takes any zoom). Within it Wine's Direct3D draws
// every frame whole; far beyond it the huge clip coordinates lose precision
// and parts of a frame stay black. UsageText() and the --zoom message state
// the same range.
constexpr float kMinZoom = 0.001f;
constexpr float kMaxZoom = 1000.0f;

struct CursorDrag {
  int32_t fromX, fromY, toX, toY;
};

struct Options {
  bool help = false;
  std::wstring imagePath;
  std::wstring outputPath;  // empty: show a window
  std::wstring pluginPath;  // empty: Vistrel.dll beside the executable
  uint32_t width = 800;
  uint32_t height = 600;
  float zoom = 1.0f;
  bool hasDrag = false;
  CursorDrag drag = {};
};

// Parses argv[1..argc-1]; throws Failure(kExitBadOptions) on anything wrong.
Options ParseCommandLine(int argc, const wchar_t* const* argv);

// The --help text, exit codes included.
const wchar_t* UsageText();

}  // namespace vistrel_view
