// A read-back frame against the pixel model (PixelModel.h): every pixel must
// hold what the target format stores for the source texel the model says it
// shows, and opaque black in the bars.
#pragma once

#include <vector>

#include "Placement.h"
#include "Size.h"
#include "TexelFormats.h"
#include "Verdict.h"

namespace vistrel_selftest {

struct FrameUnderTest {
  const std::vector<Value>& stored;  // row by row from the top
  vistrel_test::Size size;
  const TargetFormat& format;
};

struct ModelledImage {
  const std::vector<Value>& texels;  // what the shader reads from each source texel
  vistrel_test::Size size;
  vistrel_test::Placement placement;
};

// Ok, or Fail naming how many pixels differ and the first of them: where it
// is, what it should hold and what it holds.
Verdict CompareFrame(const FrameUnderTest& frame, const ModelledImage& image);

}  // namespace vistrel_selftest
