// One check's verdict, as its console line and the report show it.
#pragma once

#include <string>
#include <utility>

namespace vistrel_selftest {

enum class Outcome { kOk, kFail, kUnsupported };

struct Verdict {
  Outcome outcome;
  std::string detail;  // what differed, or why the device cannot run the check
};

inline Verdict Ok() { return {Outcome::kOk, ""}; }
inline Verdict Fail(std::string what) { return {Outcome::kFail, std::move(what)}; }
inline Verdict Unsupported(std::string why) { return {Outcome::kUnsupported, std::move(why)}; }

struct CheckResult {
  std::string name;
  Verdict verdict;
};

}  // namespace vistrel_selftest
