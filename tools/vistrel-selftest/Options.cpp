/*
 * Turns the command line into an Options value and holds the help text. ParseOptions walks the
 * arguments once, left to right, and stops at the first one it cannot accept, leaving in place
 * what it has stored by then. Flags stand alone, while the other options consume the argument
 * after them; ParseAdapter handles the one value whose form is checked.
 */
#include "Options.h"

#include <cwchar>

#include "Text.h"

namespace vistrel_selftest {
namespace {

bool ParseAdapter(const std::wstring& text, Options& options) {
  if (text == L"all") {
    options.allAdapters = true;
    return true;
  }
  // With at most four digits, 9999 is the largest number and the conversion below cannot overflow.
  // The digit test also turns away signs and spaces, which wcstoul would accept.
  if (text.empty() || text.size() > 4) return false;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  options.adapter = static_cast<unsigned>(std::wcstoul(text.c_str(), nullptr, 10));
  return true;
}

}  // namespace

bool ParseOptions(int argc, const wchar_t* const* argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--help" || option == L"-h" || option == L"/?") {
      options.help = true;
      // Parsing goes on, so a bad option after --help still makes the call fail.
      continue;
    }
    if (option == L"--quick") {
      options.quick = true;
      continue;
    }
    // Tested before a value is looked for, so a misspelt last option is reported as unknown, not
    // as lacking its value.
    if (option != L"--plugin" && option != L"--adapter" && option != L"--report") {
      error = "unknown option " + Utf8(option) + " (--help lists the options)";
      return false;
    }
    // An empty argument counts as missing, which leaves an empty path free to mean the default.
    if (i + 1 >= argc || argv[i + 1][0] == L'\0') {
      error = Utf8(option) + " needs a value (--help lists the options)";
      return false;
    }
    // Steps past the value so that the loop does not read it as an option.
    const std::wstring value = argv[++i];
    if (option == L"--plugin") {
      options.pluginPath = value;
    } else if (option == L"--report") {
      options.reportPath = value;
    } else if (!ParseAdapter(value, options)) {
      error = "--adapter takes an adapter's number (0, 1, ...) or \"all\", not \"" + Utf8(value) + "\"";
      return false;
    }
  }
  return true;
}

std::string HelpText() {
  return R"(Usage: vistrel-selftest [--plugin PATH] [--adapter N|all] [--report FILE.json] [--quick]

Checks Vistrel.dll on this machine's Direct3D 10 devices, as a host uses it:
every frame it draws is read back and compared pixel by pixel with where the
image belongs. It prints what it ran on, one line per check ("ok NAME",
"FAIL NAME: what differed", "unsupported NAME: why") and a closing count.

  --plugin PATH      the plug-in library to check (default: Vistrel.dll beside
                     this program). The plug-in reads GeneralVertexShader.cso
                     and GeneralPixelShader.cso from this program's folder, as
                     it reads them from a host's.
  --adapter N|all    the DXGI adapter to run on, by its number (default 0, the
                     one a host gets by default), or "all": every adapter in
                     turn, then WARP, Windows' software renderer, where it is
                     available.
  --report FILE.json also writes the results as JSON: what it ran on, and one
                     object per adapter with its checks.
  --quick            fewer frames in the long checks (memory, allocations,
                     threads): a few seconds instead of up to half a minute
                     per adapter.
  --help             this text.

A format or sample count that a device does not support is reported as
"unsupported", never as a failure.

Exit codes:
  0  every check that ran passed
  1  at least one check failed
  2  nothing could run: no plug-in library, no Direct3D 10 device, a bad
     option, or a report file that cannot be written
)";
}

}  // namespace vistrel_selftest
