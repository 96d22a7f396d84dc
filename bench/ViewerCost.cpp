// vistrel-view-cost [rounds]: what the viewer's mip chain costs, measured side
// by side with the same work without one, the sides taking turns over
// `rounds` rounds (default 11) and each side's median reported:
//   - making the chain of a 4096 x 4096 image, on the threads the viewer
//     uses and on one;
//   - uploading that image: the chain made on the CPU and the texture
//     created, until a frame drawn from it is finished;
//   - a frame of that image fitted into 1920 x 1080 (about 1/3.8, where the
//     mips are read), and of a 1920 x 1080 image at zoom 1 (where they are not);
//   - memory: the texels handed to the device, and what the viewer's
//     CreateScene keeps and needs at its peak.
// The frames are the viewer's own (Scene.cpp, Targets.cpp) through the
// built Vistrel.dll. Needs the hardware device (an X display under Wine).
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Measure.h"
#include "MipChain.h"
#include "Plugin.h"
#include "Reporting.h"
#include "Scene.h"
#include "Targets.h"
#include "TestImages.h"

using Microsoft::WRL::ComPtr;
using namespace vistrel_view;

namespace {

constexpr Filtering kFiltering = Filtering::kLinearLight;

Image ImageOf(vistrel_test::TestImage picture) { return Image{picture.width, picture.height, std::move(picture.rgba)}; }

// The source texture as CreateScene makes it, with its chain or with the top
// level only.
ComPtr<ID3D10ShaderResourceView> Upload(ID3D10Device* device, Image image, bool withMips) {
  MipChain chain;
  if (withMips) chain = BuildLowerMipLevels(image, kFiltering);
  PremultiplyAlpha(image, kFiltering);
  std::vector<D3D10_SUBRESOURCE_DATA> levels = {{image.rgba.data(), image.width * 4, 0}};
  for (const MipChain::Level& level : chain.levels) levels.push_back({&chain.rgba[level.offset], level.width * 4, 0});
  D3D10_TEXTURE2D_DESC desc = {};
  desc.Width = image.width;
  desc.Height = image.height;
  desc.MipLevels = static_cast<UINT>(levels.size());
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D10_USAGE_IMMUTABLE;
  desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
  ComPtr<ID3D10Texture2D> texture;
  ThrowIfFailed(device->CreateTexture2D(&desc, levels.data(), &texture), kExitNoDevice, L"CreateTexture2D");
  ComPtr<ID3D10ShaderResourceView> view;
  ThrowIfFailed(device->CreateShaderResourceView(texture.Get(), nullptr, &view), kExitNoDevice,
                L"CreateShaderResourceView");
  return view;
}

// Waits until the device has finished everything asked of it so far.
void Finish(ID3D10Device* device) {
  D3D10_QUERY_DESC desc = {D3D10_QUERY_EVENT, 0};
  ComPtr<ID3D10Query> query;
  ThrowIfFailed(device->CreateQuery(&desc, &query), kExitNoDevice, L"CreateQuery");
  query->End();
  BOOL done = FALSE;
  while (query->GetData(&done, sizeof done, 0) != S_OK) SwitchToThread();
}

PROCESS_MEMORY_COUNTERS_EX MemoryCounters() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters;
}

// The bytes of texels a texture of `width` x `height` holds, with its chain or without.
double TextureBytes(uint32_t width, uint32_t height, bool withMips) {
  double bytes = 4.0 * width * height;
  while (withMips && (width > 1 || height > 1)) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    bytes += 4.0 * width * height;
  }
  return bytes;
}

struct Sides {
  double withMips, without;
};

// The median seconds of each side, the sides alternating which goes first.
template <class Side>
Sides Interleaved(int rounds, Side side) {
  std::vector<double> withMips, without;
  for (int round = 0; round < rounds; ++round) {
    for (const bool mips : {round % 2 == 0, round % 2 != 0}) {
      const double start = vistrel_bench::Seconds();
      side(mips);
      (mips ? withMips : without).push_back(vistrel_bench::Seconds() - start);
    }
  }
  return {vistrel_bench::Median(withMips), vistrel_bench::Median(without)};
}

void Print(const char* what, const Sides& sides, double scale, const char* unit) {
  std::printf("%-58s %9.2f %s %9.2f %s %6.2f\n", what, sides.withMips * scale, unit, sides.without * scale, unit,
              sides.withMips / sides.without);
}

void Run(int rounds) {
  const PluginLibrary library = LoadPluginLibrary(L"");
  const Image large = ImageOf(vistrel_test::ZonePlate(4096, 4096));
  const Image screenSized = ImageOf(vistrel_test::ZonePlate(1920, 1080));

  // The viewer's own memory around CreateScene: what it keeps once the
  // texture is made (under Wine the texture's storage lies in Mesa, which
  // Windows' counters do not see), and its peak while making the chain.
  const PROCESS_MEMORY_COUNTERS_EX beforeScene = MemoryCounters();
  Scene scene = CreateScene(large, kFiltering);
  const PROCESS_MEMORY_COUNTERS_EX afterScene = MemoryCounters();
  const PluginObject plugin = CreatePluginObject(library);
  InitializePlugin(*plugin, scene, 1.0f);
  const RenderTarget target = CreateOffscreenTarget(scene.device.Get(), 1920, 1080, scene.targetFormat);
  ID3D10Device* device = scene.device.Get();

  std::printf("vistrel-view's mip chain against none: medians of %d rounds, sides interleaved\n\n", rounds);
  std::printf("%-58s %12s %12s %6s\n", "measure", "with mips", "without", "ratio");

  // The chain as the viewer makes it (up to 8 threads) against one thread.
  const Sides chainOnly = Interleaved(rounds, [&](bool allThreads) {
    (void)BuildLowerMipLevels(large, kFiltering, allThreads ? 0 : 1);
  });
  std::printf("%-58s %9.2f ms\n", "making the chain of 4096 x 4096 on the CPU", chainOnly.withMips * 1e3);
  std::printf("%-58s %9.2f ms %6.2f\n", "  the same on one thread; ratio to the above", chainOnly.without * 1e3,
              chainOnly.without / chainOnly.withMips);

  const Sides upload = Interleaved(rounds, [&](bool mips) {
    scene.sourceView = Upload(device, large, mips);
    RenderFrame(*plugin, scene, target, false);
    Finish(device);
  });
  Print("upload of 4096 x 4096 until a frame from it is drawn", upload, 1e3, "ms");

  // Frames: one texture of each kind, drawn in turns.
  const int frames = 20;
  for (const auto& [what, image] :
       {std::pair<const char*, const Image*>{"frame, 4096 x 4096 fitted into 1920 x 1080", &large},
        std::pair<const char*, const Image*>{"frame, 1920 x 1080 at zoom 1", &screenSized}}) {
    const ComPtr<ID3D10ShaderResourceView> views[2] = {Upload(device, *image, false), Upload(device, *image, true)};
    plugin->SetImageSize(image->width, image->height);
    const Sides frame = Interleaved(rounds, [&](bool mips) {
      scene.sourceView = views[mips ? 1 : 0];
      for (int i = 0; i < frames; ++i) RenderFrame(*plugin, scene, target, false);
      Finish(device);
    });
    Print(what, {frame.withMips / frames, frame.without / frames}, 1e3, "ms");
  }

  constexpr double kMiB = 1024.0 * 1024.0;
  Print("texels handed to the device for 4096 x 4096",
        {TextureBytes(4096, 4096, true), TextureBytes(4096, 4096, false)}, 1.0 / kMiB, "MiB");
  std::printf("%-58s %9.2f MiB (the image passed in: 64 MiB)\n", "viewer's memory kept after CreateScene",
              (static_cast<double>(afterScene.PrivateUsage) - static_cast<double>(beforeScene.PrivateUsage)) / kMiB);
  std::printf(
      "%-58s %9.2f MiB\n", "viewer's peak memory during CreateScene, above before",
      (static_cast<double>(afterScene.PeakPagefileUsage) - static_cast<double>(beforeScene.PrivateUsage)) / kMiB);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: vistrel-view-cost [rounds]\n");
    return 2;
  }
  try {
    Run(rounds);
    return 0;
  } catch (const Failure& failure) {
    std::fwprintf(stderr, L"vistrel-view-cost: %ls\n", failure.message.c_str());
    return 1;
  }
}
