// The factory, found as a host finds it: by name, and by ordinal 1.
#include "CellScene.h"
#include "Checks.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

// An object from `create`, initialized, draws a fitted frame.
Verdict DrawsThroughFactory(CheckContext& context, CreateConverterObjectFunction create) {
  IRenderingPipelinePlugin* object = nullptr;
  // The factory must both return 1 and set the pointer; either one alone fails.
  if (create(&object) != 1 || object == nullptr) return Fail("CreateConverterObject returned no object");
  // The PluginPtr owns the object from here, so the early returns below destroy it too.
  const vistrel_test::PluginPtr plugin(object);
  const HRESULT hr = plugin->Initialize(context.device.Get());
  if (hr != S_OK) return Fail(Format("Initialize returned 0x%08lX", static_cast<unsigned long>(hr)));
  // A 2:1 image in a square target: fitted to the width it covers 120 by 60 pixels and leaves 60
  // rows to the bars.
  const CellScene scene = MakeCellScene(context.device.Get(), {160, 80}, {120, 120});
  ModelledView view(*plugin);
  view.SetImageSize(160, 80);
  view.SetViewParams(1.0f, 0, 0, 0);
  return DrawAndCompare(context.device.Get(), context.sampler.Get(), view, scene);
}

Verdict ByName(CheckContext& context) {
  const auto create = reinterpret_cast<CreateConverterObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(context.library.module(), "CreateConverterObject")));
  if (!create) return Fail("the library exports no CreateConverterObject");
  return DrawsThroughFactory(context, create);
}

Verdict ByOrdinal(CheckContext& context) {
  // MAKEINTRESOURCEA puts the ordinal in the low word of the name pointer, with the rest zero,
  // which is how GetProcAddress tells an ordinal from a name.
  const auto create = reinterpret_cast<CreateConverterObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(context.library.module(), MAKEINTRESOURCEA(1))));
  if (!create) return Fail("the library exports nothing at ordinal 1");
  // Compared before any call, so that another export at this ordinal is never called with the
  // factory's signature.
  if (create != context.library.factory()) return Fail("ordinal 1 is not CreateConverterObject");
  return DrawsThroughFactory(context, create);
}

}  // namespace

void AddFactoryChecks(std::vector<Check>& checks) {
  checks.push_back({"factory-by-name", ByName});
  checks.push_back({"factory-by-ordinal", ByOrdinal});
}

}  // namespace vistrel_selftest
