// A 4x multisampled render target, resolved and read back. The image's edges
// fall on pixel edges, so no pixel is partly covered and the resolved frame
// is the model's exactly.
#include "CellScene.h"
#include "Checks.h"
#include "FrameComparison.h"
#include "Surfaces.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

constexpr UINT kSamples = 4;

Verdict Multisampled(CheckContext& context) {
  ID3D10Device* device = context.device.Get();
  UINT levels = 0;
  if (FAILED(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, kSamples, &levels)) || levels == 0) {
    return Unsupported("CheckMultisampleQualityLevels: no 4-sample R8G8B8A8_UNORM target on this device");
  }
  const vistrel_test::Size source = {64, 32};
  const CellScene scene = MakeCellScene(device, source, {8, 8});  // its source; the target is multisampled
  const Target target = CreateTarget(device, DXGI_FORMAT_R8G8B8A8_UNORM, 128, 128, kSamples);
  const vistrel_test::PluginPtr plugin = InitializedObject(context.library, device);
  ModelledView view(*plugin);
  view.SetImageSize(source.width, source.height);
  view.SetViewParams(1.0f, 0, 0, 0);
  const HRESULT hr =
      view.Render(device, target.texture.Get(), scene.source.view.Get(), context.sampler.Get(), target.view.Get());
  if (hr != S_OK) return Fail(Format("Render returned 0x%08lX", static_cast<unsigned long>(hr)));
  const TargetFormat& format = *FindTargetFormat(DXGI_FORMAT_R8G8B8A8_UNORM);
  const std::vector<Value> stored = ReadTexture(device, target.texture.Get(), format);
  return CompareFrame({stored, {target.width, target.height}, format}, {scene.texels, source, view.placement()});
}

}  // namespace

void AddMultisampleCheck(std::vector<Check>& checks) { checks.push_back({"multisample-4x", Multisampled}); }

}  // namespace vistrel_selftest
