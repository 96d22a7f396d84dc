// The version of Windows this runs on, as the kernel reports it (a program
// without a compatibility manifest is told 6.2 by GetVersionEx), and Wine's
// version where Wine is what runs it.
#pragma once

#include <string>

namespace vistrel_selftest {

// "10.0.19045" or "10.0.19045 (Wine 8.0)".
std::string WindowsVersion();

}  // namespace vistrel_selftest
