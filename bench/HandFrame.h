// The hand-made frame: what the plug-in's Render does, written out directly
// on the device: the target's size, the record, its upload and the fifteen
// calls that set the pipeline up and draw the quad.
#pragma once

#include <d3d10.h>

#include "HandObjects.h"
#include "HandView.h"

namespace vistrel_bench {

struct HandFrame {
  HandObjects objects;
  HandView view;
  HandRecord record = {};  // uploaded from here: it lives on past the frame
};

void DrawHandFrame(HandFrame& frame, ID3D10Device* device, ID3D10Texture2D* target,
                   ID3D10ShaderResourceView* source, ID3D10SamplerState* sampler,
                   ID3D10RenderTargetView* targetView);

}  // namespace vistrel_bench
