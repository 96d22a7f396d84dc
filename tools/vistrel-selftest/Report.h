// What a run found: per adapter its checks' verdicts, the console's lines for
// them, the closing count, and the same as the JSON report.
#pragma once

#include <string>
#include <vector>

#include "Adapters.h"
#include "Verdict.h"

namespace vistrel_selftest {

struct AdapterRun {
  Adapter adapter;
  bool deviceMade = false;
  std::vector<CheckResult> checks;
};

struct RunReport {
  std::string version, architecture, plugin, windows;
  bool quick = false;
  std::vector<AdapterRun> adapters;
};

struct Totals {
  unsigned passed = 0, failed = 0, unsupported = 0;
};
Totals Count(const RunReport& report);

// "ok NAME", "FAIL NAME: what differed" or "unsupported NAME: why".
std::string ResultLine(const CheckResult& result);

// "N passed, M failed, K unsupported".
std::string ClosingLine(const Totals& totals);

std::string ReportJson(const RunReport& report);

}  // namespace vistrel_selftest
