/*
 * Makes a device on the given adapter and runs the checks on it in AllChecks order, collecting
 * each result as it is printed; a failed device creation is caught and ends the run with a single
 * result.
 */
#include "AdapterRun.h"

#include <exception>

#include "CheckContext.h"
#include "Checks.h"
#include "Text.h"

namespace vistrel_selftest {

AdapterRun RunOnAdapter(const vistrel_test::PluginLibrary& library, const Adapter& adapter, bool quick) {
  AdapterRun run{adapter, false, {}};
  const bool warp = adapter.driverType == D3D10_DRIVER_TYPE_WARP;
  PrintOut("\nadapter " + adapter.name + ":\n");
  ComPtr<ID3D10Device> device;
  try {
    device = adapter.CreateDevice();
  } catch (const std::exception& error) {
    const CheckResult result{warp ? "warp" : "device",
                             Unsupported(std::string(warp ? "D3D10_DRIVER_TYPE_WARP is not available here: "
                                                          : "no Direct3D 10 device on this adapter: ") +
                                         error.what())};
    run.checks.push_back(result);
    PrintOut(ResultLine(result) + "\n");
    return run;
  }
  run.deviceMade = true;
  // Describe writes to the run's own copy, as the parameter is const. It must come before the
  // context is built from run.adapter.
  if (warp) {
    Describe(run.adapter, device.Get());
    PrintOut("  " + run.adapter.Summary() + "\n");
  }
  // Built once, so the checks share one device and one sampler.
  CheckContext context{library, run.adapter, device, vistrel_test::CreatePointSampler(device.Get()), quick};
  for (const Check& check : AllChecks()) {
    const CheckResult result{check.name, RunCheck(check, context)};
    run.checks.push_back(result);
    PrintOut(ResultLine(result) + "\n");
  }
  return run;
}

}  // namespace vistrel_selftest
