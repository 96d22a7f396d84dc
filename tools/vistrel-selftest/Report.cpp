/*
 * Turns the results of a run into text: a console line for a check, the closing count and the JSON
 * report. Count derives the totals from the verdicts, and ReportJson calls it itself, so the
 * totals in the report agree with the checks it lists. The JSON is built by hand as one string,
 * with JsonString applied to the names, paths and details that come from outside.
 */
#include "Report.h"

#include "Json.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk: return "ok";
    case Outcome::kFail: return "fail";
    case Outcome::kUnsupported: return "unsupported";
  }
  // Reached by a value with no case above, which is named a failure so that it cannot pass for a
  // success.
  return "fail";
}

}  // namespace

Totals Count(const RunReport& report) {
  Totals totals;
  for (const AdapterRun& run : report.adapters) {
    for (const CheckResult& result : run.checks) {
      switch (result.verdict.outcome) {
        case Outcome::kOk: ++totals.passed; break;
        case Outcome::kFail: ++totals.failed; break;
        case Outcome::kUnsupported: ++totals.unsupported; break;
      }
    }
  }
  return totals;
}

std::string ResultLine(const CheckResult& result) {
  switch (result.verdict.outcome) {
    case Outcome::kOk: return "ok " + result.name;
    case Outcome::kFail: return "FAIL " + result.name + ": " + result.verdict.detail;
    case Outcome::kUnsupported: return "unsupported " + result.name + ": " + result.verdict.detail;
  }
  return "FAIL " + result.name;
}

std::string ClosingLine(const Totals& totals) {
  return Format("%u passed, %u failed, %u unsupported", totals.passed, totals.failed, totals.unsupported);
}

std::string ReportJson(const RunReport& report) {
  const Totals totals = Count(report);
  std::string json = "{\n";
  json += "  \"program\": \"vistrel-selftest\",\n";
  json += "  \"version\": " + JsonString(report.version) + ",\n";
  json += "  \"architecture\": " + JsonString(report.architecture) + ",\n";
  json += "  \"plugin\": " + JsonString(report.plugin) + ",\n";
  json += "  \"windows\": " + JsonString(report.windows) + ",\n";
  // The std::string is needed because two character pointers cannot be joined with +.
  json += std::string("  \"quick\": ") + (report.quick ? "true" : "false") + ",\n";
  json += "  \"adapters\": [";
  for (size_t a = 0; a < report.adapters.size(); ++a) {
    const AdapterRun& run = report.adapters[a];
    const Adapter& adapter = run.adapter;
    // The separator goes before an element, not after it: the first gets a bare newline and later
    // ones a comma, so no trailing comma is left, which JSON does not allow.
    json += a ? ",\n    {\n" : "\n    {\n";
    json += "      \"adapter\": " + JsonString(adapter.name) + ",\n";
    json += "      \"description\": " + JsonString(adapter.description) + ",\n";
    // JSON has no hexadecimal numbers, so the ids are written as strings: 26 becomes "0x001A".
    json += Format("      \"vendorId\": \"0x%04X\",\n      \"deviceId\": \"0x%04X\",\n", adapter.vendorId,
                   adapter.deviceId);
    json += Format("      \"dedicatedVideoMemory\": %llu,\n", adapter.dedicatedVideoMemory);
    json += "      \"driverVersion\": " + JsonString(adapter.driverVersion) + ",\n";
    json += std::string("      \"deviceMade\": ") + (run.deviceMade ? "true" : "false") + ",\n";
    json += "      \"checks\": [";
    for (size_t c = 0; c < run.checks.size(); ++c) {
      const CheckResult& result = run.checks[c];
      json += c ? ",\n        " : "\n        ";
      json += "{\"name\": " + JsonString(result.name) + ", \"result\": \"" + OutcomeName(result.verdict.outcome) + "\"";
      // Without a detail the key is left out altogether.
      if (!result.verdict.detail.empty()) json += ", \"detail\": " + JsonString(result.verdict.detail);
      json += "}";
    }
    // An adapter without checks gets "[]" on one line.
    json += run.checks.empty() ? "]\n    }" : "\n      ]\n    }";
  }
  json += report.adapters.empty() ? "],\n" : "\n  ],\n";
  json += Format("  \"passed\": %u,\n  \"failed\": %u,\n  \"unsupported\": %u\n}\n", totals.passed, totals.failed,
                 totals.unsupported);
  return json;
}

}  // namespace vistrel_selftest
