// JSON text for the report.
#pragma once

#include <string>

namespace vistrel_selftest {

// `text` (UTF-8) as a JSON string, quotes included: quote, backslash and the
// control characters escaped, everything else as it is.
std::string JsonString(const std::string& text);

}  // namespace vistrel_selftest
