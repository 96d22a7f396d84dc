#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "Reporting.h"

namespace vistrel_view {
namespace {

// Direct3D 10's largest texture side.
constexpr unsigned long kMaxTargetSide = 8192;

// Because this does not return, callers need no exit path of their own: ParseOutput dereferences
// its optional straight after the test.
[[noreturn]] void BadOption(const std::wstring& message) { throw Failure{kExitBadOptions, message}; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads a decimal integer, an optional sign and ASCII digits, from the start
// of `text`; advances `text` past it and returns false when it cannot.
// Nothing else is taken: no spaces, no "0x", no other script's digits (the C
// runtime's wcstol takes a full-width 8 as an 8).
bool ReadInteger(const wchar_t*& text, long& value) {
  const wchar_t* digits = text + (*text == L'-' || *text == L'+' ? 1 : 0);
  const wchar_t* end = digits;
  while (IsDigit(*end)) ++end;
  if (end == digits) return false;
  const std::wstring number(text, end);
  wchar_t* parsed = nullptr;
  errno = 0;
  value = std::wcstol(number.c_str(), &parsed, 10);
  if (*parsed != L'\0' || errno == ERANGE) return false;
  text = end;
  return true;
}

// For "800x600" the cursor stops on the "x" after 800, steps over it and must be at the end after
// 600. "0x10" reads as width 0 and height 10, and fails the lower bound.
void ParseSize(const std::wstring& text, Options& options) {
  const wchar_t* cursor = text.c_str();
  long width = 0;
  long height = 0;
  bool ok = ReadInteger(cursor, width) && (*cursor == L'x' || *cursor == L'X');
  if (ok) {
    ++cursor;
    ok = ReadInteger(cursor, height) && *cursor == L'\0';
  }
  // The tests against 1 come first, so the casts to unsigned never see a negative number. The
  // message spells out the value of kMaxTargetSide and must change with it.
  if (!ok || width < 1 || height < 1 || static_cast<unsigned long>(width) > kMaxTargetSide ||
      static_cast<unsigned long>(height) > kMaxTargetSide) {
    BadOption(L"--size wants WxH, each from 1 to 8192, not \"" + text + L"\"");
  }
  options.width = static_cast<uint32_t>(width);
  options.height = static_cast<uint32_t>(height);
}

// A decimal number as a person writes one: an optional sign, digits with at
// most one decimal point among them, and an optional exponent ("2", "-0.5",
// ".25", "1e-2"). wcstof takes more than that: hexadecimal, "inf", "nan",
// leading spaces.
bool IsDecimalNumber(const std::wstring& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ++i;
  bool digits = false;
  bool point = false;
  // A second point stops the loop, so "1.2.3" ends at index 3 of 5 and fails the final test for
  // the end of the text.
  for (; i < text.size() && (IsDigit(text[i]) || (text[i] == L'.' && !point)); ++i) {
    if (text[i] == L'.') {
      point = true;
    } else {
      digits = true;
    }
  }
  // Without this, a lone "." or "-" would pass as a number.
  if (!digits) return false;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ++i;
    // The exponent needs a digit of its own: "1e" and "1e+" are refused.
    if (i == text.size() || !IsDigit(text[i])) return false;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  return i == text.size();
}

void ParseZoom(const std::wstring& text, Options& options) {
  wchar_t* end = nullptr;
  // The result counts only if the tests below all pass. "1e999" has valid syntax but converts to
  // infinity, which the upper bound refuses.
  const float zoom = std::wcstof(text.c_str(), &end);
  // Written so that NaN fails too.
  if (!IsDecimalNumber(text) || *end != L'\0' || !(zoom >= kMinZoom && zoom <= kMaxZoom)) {
    BadOption(L"--zoom wants a number from 0.01 to 100, not \"" + text + L"\"");
  }
  options.zoom = zoom;
}

// Each number must be followed by its own separator: a comma after the first three, the end of the
// text after the fourth. "1,2,3" therefore fails at its third number and "1,2,3,4,5" at its
// fourth. Negative coordinates are accepted.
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

// Path and format are stored together, so a repeated --out replaces both and they stay in step.
void ParseOutput(const std::wstring& text, Options& options) {
  const std::optional<ImageFormat> format = ImageFormatOfName(text);
  if (!format) {
    BadOption(L"--out wants a file name ending in .png, .jpg, .jpeg, .bmp, .tif or .tiff, not \"" + text + L"\"");
  }
  options.outputPath = text;
  options.outputFormat = *format;
}

void ParsePlugin(const std::wstring& text, Options& options) { options.pluginPath = text; }

// The options that take a value, given as "--name value" or "--name=value".
struct ValueOption {
  const wchar_t* name;
  void (*parse)(const std::wstring& value, Options& options);
};

// A new entry needs only a name and a parser: ParseCommandLine finds the value and refuses an
// empty one. UsageText has to be extended by hand.
const ValueOption kValueOptions[] = {
    {L"--out", ParseOutput}, {L"--size", ParseSize}, {L"--zoom", ParseZoom},
    {L"--drag", ParseDrag},  {L"--plugin", ParsePlugin},
};

// The options that take none. --help is also caught on its own, first, so
// that it wins over anything else on the command line.
struct Switch {
  const wchar_t* name;
  void (*set)(Options& options);
};

// The lambdas capture nothing, so they convert to plain function pointers. The --help entry makes
// "--help=x" fail with "takes no value" instead of "unknown option".
const Switch kSwitches[] = {
    {L"--help", [](Options& options) { options.help = true; }},
    {L"--stored-values", [](Options& options) { options.filtering = Filtering::kStoredValues; }},
    {L"--pixel-view", [](Options& options) { options.pixelView = true; }},
};

bool IsHelp(const std::wstring& argument) { return argument == L"--help" || argument == L"-h" || argument == L"/?"; }

}  // namespace

// A repeated option overwrites the earlier one, while a second image is refused. Help returns
// before an image is required, so callers must test `help` before they rely on the other fields.
Options ParseCommandLine(int argc, const wchar_t* const* argv) {
  Options options;
  bool optionsEnded = false;  // after "--" every argument is an image
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (!optionsEnded && IsHelp(argument)) {
      options.help = true;
      return options;
    }
    if (!optionsEnded && argument == L"--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is too short to be an option and counts as the image's name.
    if (optionsEnded || argument.size() < 2 || argument[0] != L'-') {
      if (!options.imagePath.empty()) BadOption(L"one image only, but also given " + argument);
      options.imagePath = argument;
      continue;
    }
    // The split is at the first "=", so "--out=a=b.png" has the value "a=b.png". Without one,
    // `equals` is npos and substr takes the whole argument.
    const size_t equals = argument.find(L'=');
    const std::wstring name = argument.substr(0, equals);
    const auto isNamed = [&name](const auto& option) { return name == option.name; };
    const auto valueOption = std::find_if(std::begin(kValueOptions), std::end(kValueOptions), isNamed);
    const auto switchOption = std::find_if(std::begin(kSwitches), std::end(kSwitches), isNamed);
    if (switchOption != std::end(kSwitches)) {
      if (equals != std::wstring::npos) BadOption(name + L" takes no value (see --help)");
      switchOption->set(options);
      continue;
    }
    if (valueOption == std::end(kValueOptions)) BadOption(L"unknown option " + name + L" (see --help)");
    std::wstring value;
    if (equals != std::wstring::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it starts with, so "--drag -5,0,10,0" works; advancing
      // `i` keeps it from being read again as an argument of its own.
      value = argv[++i];
    }
    // Catches both "--zoom=" and a "--zoom" that ends the command line.
    if (value.empty()) BadOption(name + L" needs a value (see --help)");
    valueOption->parse(value, options);
  }
  if (options.imagePath.empty()) BadOption(L"no image given (see --help)");
  // Tested here and not in ParseDrag, since --out may come after --drag.
  if (options.hasDrag && options.outputPath.empty()) BadOption(L"--drag needs --out");
  return options;
}

// The pointer is to a string literal: it stays valid throughout the program and must not be freed.
// The defaults quoted in the text repeat the initial values in Options and have to be kept equal
// to them.
const wchar_t* UsageText() {
  return LR"(Usage: vistrel-view <image> [--size WxH] [--zoom Z] [--plugin DLL]
                    [--pixel-view] [--stored-values]
       vistrel-view <image> --out <file> [--size WxH] [--zoom Z]
                    [--drag X0,Y0,X1,Y1] [--plugin DLL]
                    [--pixel-view] [--stored-values]

Shows an image through the Vistrel rendering plug-in, turned upright as its
EXIF orientation says (JPEG and TIFF). Translucent images are shown over black.

Formats read:     PNG, JPEG, BMP, TIFF, GIF and ICO (through the Windows
                  Imaging Component, which may know more)
Formats written:  PNG, JPEG, BMP and TIFF (--out)

Without --out it opens a window. With --out it renders one frame offscreen
and writes it to a file.

  --out FILE          render without a window and write the frame to FILE, in
                      the format its name ends in: .png, .jpg or .jpeg, .bmp,
                      .tif or .tiff. JPEG is asked for at quality 95 of 100
                      (Wine 8's encoder ignores that and uses 75)
  --size WxH          target size in pixels, each 1 to 8192 (default 800x600;
                      for a window, the initial client size); with --out,
                      8192x8192 takes about 1 GB of memory, in the 32-bit
                      viewer too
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
  --                  ends the options: every argument after it is the image,
                      even one starting with "-"

An option's value may also follow an equals sign: --zoom=2, --out=frame.png.
Numbers are decimal: --zoom 0x10 is refused.

With --out the frame goes to a new file beside FILE, which then replaces FILE
in one step, keeping its attributes; if anything fails, or the run is
interrupted first, FILE is left as it was and the new file is removed. FILE
must not be the image itself (through a link or any other name), nor
read-only.

A damaged file is refused before any decoder sees it: a PNG chunk, JPEG
segment, GIF block, icon image, DDS image or TIFF entry, strip or image
directory past the end of the file, a JPEG whose frame header is not found
before its scan, a GIF without a colour table. Of a GIF, only the first image
is decoded. RLE bitmaps are decoded by the viewer itself: pixels their data
never sets are the palette's first colour, and runs past a row's end are
clipped.

In the window:
  left-button drag    pans: the image follows the cursor until an edge of it
                      reaches where that edge lies at zoom 1
  wheel               zooms by 1.25 a notch, from 0.01 to 100. Above zoom 1
                      the point under the cursor stays where it is, to within
                      half a pixel, unless the pan's limit stops the image
                      first; at zoom 1 and below the image is centred
  Home                zoom 1, the image centred
  P                   switches the pixel view (--pixel-view) on and off
  Esc                 closes the window

The plug-in reads its shader files GeneralVertexShader.cso and
GeneralPixelShader.cso from the folder of this program.

Exit codes:
  0  success
  1  bad command line, or --out naming the image itself
  2  image missing, not decodable, damaged or too large
  3  plug-in library missing or unusable
  4  no Direct3D 10 device, or a device call failed
  5  the plug-in's Initialize failed (usually missing shader files)
  6  rendering or presenting a frame failed
  7  the output file could not be written (read-only, no folder, disk full...)
  8  out of memory
  9  the viewer crashed: "crashed: exception 0x... at MODULE+0x..." says where
130  interrupted (Ctrl-C, SIGINT or SIGTERM to view.sh) before the output file
     was in place, which is then removed; once it is in place, the run ends
     with its "wrote" line and 0
)";
}

}  // namespace vistrel_view
