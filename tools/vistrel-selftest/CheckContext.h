// What every check gets: the loaded plug-in library, the adapter and a
// device on it (shared by the checks, each leaving it as it found it), a
// point sampler, and whether the run is --quick.
#pragma once

#include "Adapters.h"
#include "PluginLibrary.h"

namespace vistrel_selftest {

struct CheckContext {
  const vistrel_test::PluginLibrary& library;
  const Adapter& adapter;
  ComPtr<ID3D10Device> device;
  ComPtr<ID3D10SamplerState> sampler;
  bool quick;

  // `full` in a whole run, `quick` with --quick.
  unsigned Count(unsigned full, unsigned quickCount) const { return quick ? quickCount : full; }
};

}  // namespace vistrel_selftest
