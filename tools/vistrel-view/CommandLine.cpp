#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>

#include "Failure.h"

namespace vistrel_view {
namespace {

// Direct3D 10's largest texture side.
constexpr unsigned long kMaxTargetSide = 8192;

[[noreturn]] void BadOption(const std::wstring& message) { throw Failure{kExitBadOptions, message}; }

// Reads a whole decimal integer from `text`, which must hold nothing else;
// advances `text` past it and returns false when it cannot.
bool ReadInteger(const wchar_t*& text, long& value) {
  wchar_t* end = nullptr;
  errno = 0;
  value = std::wcstol(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  text = end;
  return true;
}

void ParseSize(const std::wstring& text, Options& options) {
  const wchar_t* cursor = text.c_str();
  long width = 0;
  long height = 0;
  bool ok = ReadInteger(cursor, width) && (*cursor == L'x' || *cursor == L'X');
  if (ok) {
    ++cursor;
    ok = ReadInteger(cursor, height) && *cursor == L'\0';
  }
  if (!ok || width < 1 || height < 1 || static_cast<unsigned long>(width) > kMaxTargetSide ||
      static_cast<unsigned long>(height) > kMaxTargetSide) {
    BadOption(L"--size wants WxH, each from 1 to 8192, not \"" + text + L"\"");
  }
  options.width = static_cast<uint32_t>(width);
  options.height = static_cast<uint32_t>(height);
}

void ParseZoom(const std::wstring& text, Options& options) {
  wchar_t* end = nullptr;
  const float zoom = std::wcstof(text.c_str(), &end);
  // Written so that NaN fails too.
  if (text.empty() || *end != L'\0' || !(zoom >= kMinZoom && zoom <= kMaxZoom)) {
    BadOption(L"--zoom wants a number from 0.01 to 100, not \"" + text + L"\"");
  }
  options.zoom = zoom;
}

void ParseDrag(const std::wstring& text, Options& options) {
  const wchar_t* cursor = text.c_str();
  long values[4] = {};
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    ok = ReadInteger(cursor, values[i]) && *cursor == (i < 3 ? L',' : L'\0');
    if (ok && i < 3) ++cursor;
  }
  if (!ok) BadOption(L"--drag wants X0,Y0,X1,Y1 in whole pixels, not \"" + text + L"\"");
  // long is 32 bits on Windows, so these are in range.
  options.drag = {static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]),
                  static_cast<int32_t>(values[2]), static_cast<int32_t>(values[3])};
  options.hasDrag = true;
}

}  // namespace

Options ParseCommandLine(int argc, const wchar_t* const* argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
      options.help = true;
      return options;
    }
    if (argument == L"--stored-values") {
      options.filtering = Filtering::kStoredValues;
      continue;
    }
    if (argument == L"--pixel-view") {
      options.pixelView = true;
      continue;
    }
    if (argument.size() > 1 && argument[0] == L'-') {
      if (argument != L"--out" && argument != L"--size" && argument != L"--zoom" && argument != L"--drag" &&
          argument != L"--plugin") {
        BadOption(L"unknown option " + argument + L" (see --help)");
      }
      if (i + 1 >= argc) BadOption(argument + L" needs a value (see --help)");
      const std::wstring value = argv[++i];
      if (argument == L"--out") options.outputPath = value;
      if (argument == L"--size") ParseSize(value, options);
      if (argument == L"--zoom") ParseZoom(value, options);
      if (argument == L"--drag") ParseDrag(value, options);
      if (argument == L"--plugin") options.pluginPath = value;
      continue;
    }
    if (!options.imagePath.empty()) BadOption(L"one image only, but also given " + argument);
    options.imagePath = argument;
  }
  if (options.imagePath.empty()) BadOption(L"no image given (see --help)");
  if (options.hasDrag && options.outputPath.empty()) BadOption(L"--drag needs --out");
  return options;
}

const wchar_t* UsageText() {
  return LR"(Usage: vistrel-view <image> [--size WxH] [--zoom Z] [--plugin DLL]
       vistrel-view <image> --out <file.png> [--size WxH] [--zoom Z]
                    [--drag X0,Y0,X1,Y1] [--plugin DLL]

Shows a PNG, JPEG or BMP image through the Vistrel rendering plug-in.
Translucent images are shown over black.

Without --out it opens a window: drag with the left mouse button to pan, turn
the wheel to zoom, Home returns to zoom 1, Esc closes. With --out it renders
one frame offscreen and writes it to a PNG file.

  --out FILE          render without a window and write the frame to FILE
  --size WxH          target size in pixels, each 1 to 8192 (default 800x600;
                      for a window, the initial client size)
  --zoom Z            zoom factor from 0.01 to 100 (default 1: the image
                      fits; the wheel keeps to the same range)
  --drag X0,Y0,X1,Y1  with --out: move the cursor with the button down from
                      X0,Y0 to X1,Y1 (target pixels) before the frame is saved
  --plugin DLL        the plug-in library (default: Vistrel.dll beside this
                      program)
  --stored-values     filter and blend the image's stored 8-bit values as they
                      are, instead of the light they encode as sRGB (the
                      default, which keeps fine bright detail from darkening
                      when zoomed out): for images whose values are data, not
                      colours (masks, height or normal maps), or to compare
                      with hosts that do not filter in linear light
  --pixel-view        nearest-texel magnification, to look at single pixels
                      when zoomed in; zooming out stays smooth. P in the
                      window switches it on and off
  --help              print this text

The plug-in reads its shader files GeneralVertexShader.cso and
GeneralPixelShader.cso from the folder of this program.

Exit codes:
  0  success
  1  bad command line
  2  image missing, not decodable or too large
  3  plug-in library missing or unusable
  4  no Direct3D 10 device, or a device call failed
  5  the plug-in's Initialize failed (usually missing shader files)
  6  rendering or presenting a frame failed
  7  the output file could not be written
  8  out of memory
)";
}

}  // namespace vistrel_view
