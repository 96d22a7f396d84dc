/*
 * Fixes the order of the checks and turns whatever a check does into a verdict. AllChecks collects
 * the families one after another; RunCheck runs one check on the shared device and clears its
 * state afterwards, pass or fail. InitializedObject throws when it cannot initialize, which
 * RunCheck reports as that check's failure.
 */
#include <exception>
#include <stdexcept>

#include "Checks.h"
#include "Text.h"

namespace vistrel_selftest {

std::vector<Check> AllChecks() {
  std::vector<Check> checks;
  AddFactoryChecks(checks);
  AddLifetimeChecks(checks);
  AddViewChecks(checks);
  AddTargetFormatChecks(checks);
  AddSourceFormatChecks(checks);
  AddMultisampleCheck(checks);
  AddSwapChainCheck(checks);
  AddSharingChecks(checks);
  AddReferenceCountCheck(checks);
  AddAllocationCheck(checks);
  AddMemoryCheck(checks);
  return checks;
}

Verdict RunCheck(const Check& check, CheckContext& context) {
  Verdict verdict = Fail("no verdict");
  try {
    verdict = check.run(context);
  } catch (const std::exception& error) {
    // A check may throw only types derived from std::exception: others would pass through and skip
    // ClearState below.
    verdict = Fail(error.what());
  }
  // The next check finds the device as a host leaves it between frames.
  context.device->ClearState();
  return verdict;
}

vistrel_test::PluginPtr InitializedObject(const vistrel_test::PluginLibrary& library, ID3D10Device* device) {
  vistrel_test::PluginPtr plugin = library.Create();
  const HRESULT hr = plugin->Initialize(device);
  if (hr != S_OK) {
    throw std::runtime_error(
        Format("Initialize returned 0x%08lX (are GeneralVertexShader.cso and "
               "GeneralPixelShader.cso beside vistrel-selftest.exe?)",
               static_cast<unsigned long>(hr)));
  }
  return plugin;
}

}  // namespace vistrel_selftest
