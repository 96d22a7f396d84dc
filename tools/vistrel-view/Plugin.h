// Loading the plug-in: Vistrel.dll through the loader the self-test and the
// tests share (PluginLibrary.h), its failures told in the viewer's words.
#pragma once

#include <string>

#include "PluginLibrary.h"

namespace vistrel_view {

using vistrel_test::PluginLibrary;
using PluginObject = vistrel_test::PluginPtr;

// The folder of the running program, where the plug-in and its shader files
// are looked for, with a trailing backslash.
std::wstring ExecutableFolder();

// An empty path means Vistrel.dll beside the executable.
// Throws Failure(kExitNoPlugin).
PluginLibrary LoadPluginLibrary(const std::wstring& path);

// Throws Failure(kExitNoPlugin) when the factory fails. Every object must be
// destroyed before its library is.
PluginObject CreatePluginObject(const PluginLibrary& library);

}  // namespace vistrel_view
