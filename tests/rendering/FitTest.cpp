// Zoom 1 and 2 with no pan: the image fitted into targets of several sizes
// and aspects, upright and unmirrored.
#include <ostream>

#include "FrameChecks.h"
#include "Placement.h"
#include "RenderingTest.h"

namespace vistrel_test {
namespace {

// Each row of the table pairs a source size with a target size and is run through three tests.
// RenderAtZoom draws the row's image with no drag, and the tests compare the frame with the
// placement that Fitted computes for the same sizes and zoom.
struct FitCase {
  const char* name;
  Size source;
  Size target;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const FitCase& fit, std::ostream* out) { *out << fit.name; }

class FitTable : public RenderingTest, public ::testing::WithParamInterface<FitCase> {
 protected:
  Frame RenderAtZoom(float zoom) {
    const FitCase& fit = GetParam();
    const SourceImage source = CreateSourceImage(device_.Get(), fit.source);
    const RenderTarget target = CreateRenderTarget(device_.Get(), fit.target);
    plugin_->SetImageSize(fit.source.width, fit.source.height);
    plugin_->SetViewParams(zoom, 0, 0, 0, 0, 0.0f);
    return Render(*plugin_, source, target);
  }
};

TEST_P(FitTable, ZoomOneFitsOneAxisWithBlackBarsOnTheOther) {
  const Frame frame = RenderAtZoom(1.0f);
  ExpectFrame(frame, GetParam().source, Fitted(GetParam().source, GetParam().target, 1.0));
}

TEST_P(FitTable, ImageIsUprightAndNotMirrored) {
  const Frame frame = RenderAtZoom(1.0f);
  const ModelledSource upright = CellSource(GetParam().source, Fitted(GetParam().source, GetParam().target, 1.0));
  EXPECT_TRUE(MatchesModel(frame, upright));
  // The pattern tells the turned images apart at every size in the table.
  EXPECT_FALSE(MatchesModel(frame, Mirrored(upright))) << "the frame also matches the mirrored image";
  EXPECT_FALSE(MatchesModel(frame, UpsideDown(upright))) << "the frame also matches the upside-down image";
}

TEST_P(FitTable, ZoomTwoShowsTheCentreHalfAlongTheFilledAxis) {
  const Frame frame = RenderAtZoom(2.0f);
  ExpectFrame(frame, GetParam().source, Fitted(GetParam().source, GetParam().target, 2.0));
}

// Sources are 2:1, 1:2 and 1:1; targets wider, taller, equal in aspect,
// odd-sized and smaller than the source.
const FitCase kFitCases[] = {
    {"WideInSquare", {160, 80}, {240, 240}},
    {"WideInTall", {160, 80}, {180, 320}},
    {"WideInLessWide", {160, 80}, {320, 200}},
    {"WideInOddSized", {160, 80}, {301, 157}},
    {"WideInSmaller", {160, 80}, {64, 64}},
    {"TallInSquare", {80, 160}, {240, 240}},
    {"TallInWide", {80, 160}, {320, 180}},
    {"TallInLessTall", {80, 160}, {200, 320}},
    {"TallInOddSized", {80, 160}, {157, 301}},
    {"WideInSameAspect", {160, 80}, {320, 160}},
    {"WideInSameAspectOdd", {160, 80}, {322, 161}},
    {"TallInSameAspect", {80, 160}, {100, 200}},
    {"SquareInSquare", {96, 96}, {256, 256}},
};

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, FitTable, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vistrel_test
