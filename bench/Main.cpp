// vistrel-bench [rounds]: what Vistrel.dll costs, each figure measured side by
// side with the same work written out by hand, the sides taking turns over
// `rounds` rounds (default 21) and the median round of each side reported.
// Needs the hardware device for sections b, d and e (an X display under Wine).
// Exits 1 when a check that the two sides do the same work fails.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "PluginLibrary.h"
#include "RealScene.h"
#include "Scenario.h"
#include "Sections.h"
#include "ShaderBytes.h"

using namespace vistrel_bench;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: vistrel-bench [rounds]\n");
    return 2;
  }
  try {
    const vistrel_test::PluginLibrary library;
    ShaderBytes shaders;
    if (!ReadShaderBytes(shaders)) {
      std::fprintf(stderr, "GeneralVertexShader.cso and GeneralPixelShader.cso must be beside vistrel-bench.exe\n");
      return 1;
    }
    RealScene scene;
    const HRESULT hr = CreateRealScene(kTargetWidth, kTargetHeight, kSourceWidth, kSourceHeight, scene);
    if (FAILED(hr)) std::printf("no hardware Direct3D 10 device (0x%08lX)\n", static_cast<unsigned long>(hr));
    const BenchContext context{library, shaders, rounds, SUCCEEDED(hr) ? &scene : nullptr};

    std::printf("Vistrel.dll against the same work by hand: medians of %d rounds, sides interleaved\n\n", rounds);
    bool ok = true;
    for (bool (*section)(const BenchContext&) : {RunNullFrameSection, RunDeviceFrameSection, RunViewParamsSection,
                                                  RunInitializeSection, RunAllocationSection,
                                                  RunProtectionCostSection}) {
      ok = section(context) && ok;
      std::fflush(stdout);
    }
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vistrel-bench: %s\n", e.what());
    return 1;
  }
}
