// The cell pattern (CellPattern.h) as a host's R8G8B8A8 source image, a
// render target for it, and one frame drawn and compared with the model:
// what most checks do.
#pragma once

#include <vector>

#include "DeviceObjects.h"
#include "ModelledView.h"
#include "TexelFormats.h"
#include "Verdict.h"

namespace vistrel_selftest {

struct CellScene {
  vistrel_test::SourceImage source;
  vistrel_test::RenderTarget target;
  std::vector<Value> texels;  // what the shader reads from each source texel
};

CellScene MakeCellScene(ID3D10Device* device, vistrel_test::Size source, vistrel_test::Size target);

// Renders one frame through `view` (HRESULT failures are a Fail), reads it
// back and compares it with where the model puts the image.
Verdict DrawAndCompare(ID3D10Device* device, ID3D10SamplerState* sampler, ModelledView& view, const CellScene& scene);

// The values of a read-back R8G8B8A8 frame, as codes.
std::vector<Value> ValuesOf(const vistrel_test::Frame& frame);

}  // namespace vistrel_selftest
