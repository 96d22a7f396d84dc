/*
 * Builds the cell pattern's textures, then draws and judges single frames of them. MakeCellScene
 * keeps the expected texel values beside the textures; DrawAndCompare renders, reads the target
 * back through ValuesOf and hands both sides to CompareFrame with the view's current placement.
 * The view's image size and parameters must therefore be set before the draw.
 */
#include "CellScene.h"

#include "FrameComparison.h"
#include "Text.h"

namespace vistrel_selftest {

using vistrel_test::Size;

CellScene MakeCellScene(ID3D10Device* device, Size source, Size target) {
  CellScene scene{
      vistrel_test::CreateSourceImage(device, source), vistrel_test::CreateRenderTarget(device, target), {}};
  for (const vistrel_test::Rgba texel : vistrel_test::CellPatternTexels(source)) {
    // Byte codes become the fractions a UNORM texture yields when sampled: 255 gives 1.0 and 51
    // gives 0.2.
    scene.texels.push_back({{texel.r / 255.0, texel.g / 255.0, texel.b / 255.0, texel.a / 255.0}});
  }
  return scene;
}

std::vector<Value> ValuesOf(const vistrel_test::Frame& frame) {
  std::vector<Value> values;
  values.reserve(frame.pixels.size());
  for (const vistrel_test::Rgba p : frame.pixels)
    values.push_back({{double(p.r), double(p.g), double(p.b), double(p.a)}});
  return values;
}

Verdict DrawAndCompare(ID3D10Device* device, ID3D10SamplerState* sampler, ModelledView& view, const CellScene& scene) {
  const HRESULT hr =
      view.Render(device, scene.target.texture.Get(), scene.source.view.Get(), sampler, scene.target.view.Get());
  if (hr != S_OK) return Fail(Format("Render returned 0x%08lX", static_cast<unsigned long>(hr)));
  const std::vector<Value> stored = ValuesOf(vistrel_test::ReadBack(device, scene.target));
  return CompareFrame({stored, scene.target.size, *FindTargetFormat(DXGI_FORMAT_R8G8B8A8_UNORM)},
                      {scene.texels, scene.source.size, view.placement()});
}

}  // namespace vistrel_selftest
