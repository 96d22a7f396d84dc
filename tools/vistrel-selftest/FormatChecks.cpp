// The formats a host may hand the plug-in: render targets it draws into, and
// source images it samples, HDR floats and block-compressed ones among them.
// A format the device does not support (CheckFormatSupport) is unsupported.
#include "Checks.h"
#include "FrameComparison.h"
#include "ModelledView.h"
#include "Surfaces.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

constexpr uint32_t kSourceWidth = 16, kSourceHeight = 8;  // 4 x 4 target pixels a texel, edges on pixel edges
constexpr uint32_t kTargetSize = 64;

constexpr UINT kRenderTargetUse = D3D10_FORMAT_SUPPORT_TEXTURE2D | D3D10_FORMAT_SUPPORT_RENDER_TARGET;
constexpr UINT kSourceUse = D3D10_FORMAT_SUPPORT_TEXTURE2D | D3D10_FORMAT_SUPPORT_SHADER_SAMPLE;

// One frame of a `source`-format pattern fitted into a `target`-format target.
Verdict DrawFormats(CheckContext& context, DXGI_FORMAT source, DXGI_FORMAT target) {
  ID3D10Device* device = context.device.Get();
  const std::string sourceGap = MissingSupport(device, source, kSourceUse, "a sampled texture");
  if (!sourceGap.empty()) return Unsupported("source format: " + sourceGap);
  const std::string targetGap = MissingSupport(device, target, kRenderTargetUse, "a render target");
  if (!targetGap.empty()) return Unsupported(Format("%s target: ", FindTargetFormat(target)->name) + targetGap);

  const SourceTexels texels = MakeSourceTexels(source, kSourceWidth, kSourceHeight);
  const ComPtr<ID3D10ShaderResourceView> sourceView =
      CreateSourceView(device, source, kSourceWidth, kSourceHeight, texels);
  const Target frame = CreateTarget(device, target, kTargetSize, kTargetSize);
  const vistrel_test::PluginPtr plugin = InitializedObject(context.library, device);
  ModelledView view(*plugin);
  view.SetImageSize(kSourceWidth, kSourceHeight);
  view.SetViewParams(1.0f, 0, 0, 0);
  const HRESULT hr =
      view.Render(device, frame.texture.Get(), sourceView.Get(), context.sampler.Get(), frame.view.Get());
  if (hr != S_OK) return Fail(Format("Render returned 0x%08lX", static_cast<unsigned long>(hr)));
  const TargetFormat& format = *FindTargetFormat(target);
  const std::vector<Value> stored = ReadTexture(device, frame.texture.Get(), format);
  return CompareFrame({stored, {kTargetSize, kTargetSize}, format},
                      {texels.values, {kSourceWidth, kSourceHeight}, view.placement()});
}

}  // namespace

void AddTargetFormatChecks(std::vector<Check>& checks) {
  for (const DXGI_FORMAT target :
       {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_B8G8R8A8_UNORM,
        DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R11G11B10_FLOAT,
        DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT}) {
    checks.push_back({std::string("target-") + FindTargetFormat(target)->name, [target](CheckContext& context) {
                        return DrawFormats(context, DXGI_FORMAT_R8G8B8A8_UNORM, target);
                      }});
  }
}

void AddSourceFormatChecks(std::vector<Check>& checks) {
  // Drawn into 32-bit floats, which keep every value the sources hold; an
  // sRGB source into 8-bit UNORM, which shows whether it was decoded.
  const struct {
    const char* name;
    DXGI_FORMAT source;
    DXGI_FORMAT target;
  } sources[] = {
      {"source-r8g8b8a8-unorm-srgb", DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM},
      {"source-b8g8r8a8-unorm", DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_R32G32B32A32_FLOAT},
      {"source-r10g10b10a2-unorm", DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R32G32B32A32_FLOAT},
      {"source-r11g11b10-float-hdr", DXGI_FORMAT_R11G11B10_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
      {"source-r16g16b16a16-float-hdr", DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
      {"source-r32g32b32a32-float-hdr", DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
      {"source-bc1-unorm", DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_R32G32B32A32_FLOAT},
      {"source-bc2-unorm", DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_R32G32B32A32_FLOAT},
      {"source-bc3-unorm", DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_R32G32B32A32_FLOAT},
  };
  for (const auto& entry : sources) {
    const DXGI_FORMAT source = entry.source, target = entry.target;
    checks.push_back(
        {entry.name, [source, target](CheckContext& context) { return DrawFormats(context, source, target); }});
  }
}

}  // namespace vistrel_selftest
