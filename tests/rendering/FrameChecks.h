// GoogleTest checks of a whole frame against the pixel model (PixelModel.h),
// the one the self-test judges its frames by.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "CellPattern.h"
#include "Frame.h"
#include "Placement.h"
#include "Size.h"

namespace vistrel_test {

// A source image drawn with a point sampler where `placement` puts it.
struct ModelledSource {
  std::vector<Rgba> texels;  // row by row from the top
  Size size;
  Placement placement;
};

// The cell pattern that CreateSourceImage makes for `size`.
ModelledSource CellSource(Size size, const Placement& placement);

// The same source turned about its vertical axis (mirrored) or its
// horizontal one (upside down).
ModelledSource Mirrored(ModelledSource source);
ModelledSource UpsideDown(ModelledSource source);

// Success when every pixel holds one of the texels the model lets it show,
// or opaque black (0, 0, 0, 255) where it shows the bars; otherwise how
// many pixels differ and the first few of them.
::testing::AssertionResult MatchesModel(const Frame& frame, const ModelledSource& source);

// Every pixel of `frame` is the cell pattern of `source` where `placement`
// puts it, or opaque black outside it.
inline void ExpectFrame(const Frame& frame, Size source, const Placement& placement) {
  EXPECT_TRUE(MatchesModel(frame, CellSource(source, placement)));
}

}  // namespace vistrel_test
