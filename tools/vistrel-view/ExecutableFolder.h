// The folder of the running program, where the plug-in and its shader files
// are looked for.
#pragma once

#include <string>

namespace vistrel_view {

// The executable's folder with a trailing backslash.
std::wstring ExecutableFolder();

}  // namespace vistrel_view
