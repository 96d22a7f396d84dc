// Starts a program as a child process and waits for it.
#pragma once

#include <string>
#include <vector>

namespace vistrel_test {

// Runs `executable` (a full path of any length) with `arguments`, each of
// which must hold no '"' and not end in '\'. Returns its exit code; throws
// std::runtime_error when it cannot be started or has not ended in a minute.
unsigned long RunProcess(const std::wstring& executable, const std::vector<std::wstring>& arguments);

}  // namespace vistrel_test
