// Runs every check on one adapter, printing each verdict as it comes.
#pragma once

#include "PluginLibrary.h"
#include "Report.h"

namespace vistrel_selftest {

// A device that cannot be made is one "unsupported" entry ("device", or
// "warp" for WARP), and deviceMade stays false.
AdapterRun RunOnAdapter(const vistrel_test::PluginLibrary& library, const Adapter& adapter, bool quick);

}  // namespace vistrel_selftest
