// The command line: vistrel-selftest [--plugin PATH] [--adapter N|all]
// [--report FILE.json] [--quick] [--help].
#pragma once

#include <string>

namespace vistrel_selftest {

// Exit codes, as --help lists them.
constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNothingRan = 2;

struct Options {
  std::wstring pluginPath;  // empty: Vistrel.dll beside this program
  bool allAdapters = false;
  unsigned adapter = 0;
  std::wstring reportPath;  // empty: no report
  bool quick = false;
  bool help = false;
};

// Fills `options`; false with `error` set for an option it does not know or
// a value it cannot read.
bool ParseOptions(int argc, const wchar_t* const* argv, Options& options, std::string& error);

std::string HelpText();

}  // namespace vistrel_selftest
