#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "FakeObjects.h"
#include "Measure.h"
#include "NullDevice.h"
#include "PluginLibrary.h"
#include "RecordingDevice.h"
#include "Scenario.h"
#include "Sections.h"

namespace vistrel_bench {
namespace {

// What a loaded module imports by name, as "dll!function", sorted: the same
// for both DLLs when neither brings a runtime of its own.
std::vector<std::string> ImportedFunctions(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  if (imports.VirtualAddress == 0) return names;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    std::string dll = reinterpret_cast<const char*>(base + d->Name);
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (auto* entry = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
         d->OriginalFirstThunk && entry->u1.AddressOfData; ++entry) {
      if (IMAGE_SNAP_BY_ORDINAL(entry->u1.Ordinal)) continue;
      const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + entry->u1.AddressOfData);
      names.push_back(dll + "!" + reinterpret_cast<const char*>(name->Name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One frame of `plugin`, initialized on `device`, which must outlive it: its
// device calls and upload.
std::vector<std::string> RecordedFrame(IRenderingPipelinePlugin& plugin, vistrel_test::RecordingDevice& device,
                                       ID3D10ShaderResourceView* source, ID3D10SamplerState* sampler,
                                       ID3D10RenderTargetView* targetView) {
  using namespace vistrel_test;
  FakeTexture2D target("target", kTargetWidth, kTargetHeight, &device);
  // An empty result stands for a failed Initialize; the caller tests for it.
  if (plugin.Initialize(&device) != S_OK) return {};
  plugin.Render(&device, &target, source, sampler, targetView, 0, 0, 0, 0);
  std::vector<std::string> frame = device.Calls();
  if (!device.Uploads().empty()) {
    const std::vector<uint8_t>& bytes = device.Uploads().back().bytes;
    // The last upload is added as one more string of raw bytes, zeros included, so that a single
    // vector comparison covers both the calls and the record.
    frame.emplace_back(bytes.begin(), bytes.end());
  }
  return frame;
}

}  // namespace

bool RunProtectionCostSection(const BenchContext& context) {
  using namespace vistrel_test;
  constexpr int kFrames = 20000;
  std::printf("f. What the protections cost: Vistrel.dll against VistrelUnprotected.dll, the same code\n"
              "   built without Control Flow Guard and the stack protector, frames on a no-op device\n");
  try {
    const PluginLibrary unprotectedLibrary(L"VistrelUnprotected.dll");
    const std::vector<std::string> imports = ImportedFunctions(context.library.module());
    if (imports != ImportedFunctions(unprotectedLibrary.module())) {
      std::printf("   the two DLLs import different functions: not the same code less the protections\n\n");
      return false;
    }
    FakeShaderResourceView source("source");
    FakeSamplerState sampler("sampler");
    FakeRenderTargetView targetView("targetView");
    RecordingDevice hardenedDevice;
    RecordingDevice unprotectedDevice;
    PluginPtr hardened = context.library.Create();
    PluginPtr unprotected = unprotectedLibrary.Create();
    for (IRenderingPipelinePlugin* plugin : {hardened.get(), unprotected.get()}) {
      SetSourceSize(*plugin);
      ApplyViewSteps(*plugin);
    }
    const std::vector<std::string> frame = RecordedFrame(*hardened, hardenedDevice, &source, &sampler, &targetView);
    if (frame.empty() ||
        frame != RecordedFrame(*unprotected, unprotectedDevice, &source, &sampler, &targetView)) {
      std::printf("   the two DLLs do not make the same frame\n\n");
      return false;
    }
    std::printf("   check: both import the same %zu functions and make the same device calls and record\n",
                imports.size());

    NullDevice null;
    FakeTexture2D target("target", kTargetWidth, kTargetHeight);
    ID3D10Device* const device = Opaque<ID3D10Device*>(&null);
    const Comparison m = Interleave(
        context.rounds, kFrames,
        [&](int n) {
          for (int i = 0; i < n; ++i) hardened->Render(device, &target, &source, &sampler, &targetView, 0, 0, 0, 0);
        },
        [&](int n) {
          for (int i = 0; i < n; ++i) unprotected->Render(device, &target, &source, &sampler, &targetView, 0, 0, 0, 0);
        });
    std::printf("   protected    %8.1f ns per frame\n", m.first * 1e9);
    std::printf("   unprotected  %8.1f ns per frame\n", m.second * 1e9);
    std::printf("   ratio        %8.3f protected / unprotected, middle half of the rounds %.3f to %.3f;\n"
                "                %8.1f ns per frame for the protections\n\n",
                m.Ratio(), m.LowRatio(), m.HighRatio(), (m.first - m.second) * 1e9);
    return true;
  } catch (const std::exception& e) {
    std::printf("   skipped: %s\n\n", e.what());
    return false;
  }
}

}  // namespace vistrel_bench
