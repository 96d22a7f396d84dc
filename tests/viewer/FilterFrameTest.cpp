// The frames the viewer_render_filter_* tests made vistrel-view write of
// filter_fixture.png (make_filter_fixture_png.py), magnified 100 times, and
// what each must show by default (linear light), with --stored-values and
// with --pixel-view. The fixture's texels: black, white, green at half
// coverage, and red at none; both rows alike.
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "ImageReading.h"
#include "ViewerFrame.h"

namespace vistrel_view {
namespace {

// --size 400x200 at zoom 1: the 4 x 2 fixture fills the frame, 100 frame
// pixels a texel.
constexpr uint32_t kWidth = 400;
constexpr uint32_t kHeight = 200;
constexpr double kScale = 100.0;

constexpr uint8_t kFixture[4][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 255, 0, 128}, {255, 0, 0, 0}};

double Decode(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}
double Encode(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

enum class Mode { kLinearLight, kStoredValues, kPixelView };

// A texel as the viewer's texture holds it: the colour premultiplied by
// alpha, in light or in stored values, rounded to 8 bits.
double StoredTexel(int texel, int channel, Mode mode) {
  const double alpha = kFixture[texel][3] / 255.0;
  const double value = kFixture[texel][channel] / 255.0;
  if (mode == Mode::kStoredValues) return std::lround(255.0 * value * alpha) / 255.0;
  return Decode(std::lround(255.0 * Encode(Decode(value) * alpha)) / 255.0);
}

// What the frame shows at the centre of pixel column x: the texture sampled
// there (linearly between texel centres, or the nearest texel in the pixel
// view), composited over black, as 8-bit values.
int Expected(uint32_t x, int channel, Mode mode) {
  const double u = (x + 0.5) / kScale;  // in texels
  double value;
  if (mode == Mode::kPixelView) {
    value = StoredTexel(static_cast<int>(u), channel, mode);
  } else {
    const double position = std::clamp(u - 0.5, 0.0, 3.0);
    const int left = std::min(static_cast<int>(position), 2);
    const double weight = position - left;
    value = StoredTexel(left, channel, mode) * (1.0 - weight) + StoredTexel(left + 1, channel, mode) * weight;
  }
  return static_cast<int>(std::lround(255.0 * (mode == Mode::kStoredValues ? value : Encode(value))));
}

struct FilterFrame {
  const char* file;
  Mode mode;
};

void PrintTo(const FilterFrame& frame, std::ostream* out) { *out << frame.file; }

// The frames' arguments are in tests/viewer/CMakeLists.txt.
const FilterFrame kFilterFrames[] = {
    {"filter_linear.png", Mode::kLinearLight},
    {"filter_stored.png", Mode::kStoredValues},
    {"filter_pixels.png", Mode::kPixelView},
};

class FilterFrameTest : public testing::TestWithParam<FilterFrame> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(LoadViewerFrame(GetParam().file, frame_));
    ASSERT_EQ(frame_.width, kWidth);
    ASSERT_EQ(frame_.height, kHeight);
  }
  void TearDown() override { CoUninitialize(); }

  int At(uint32_t x, uint32_t y, int channel) const { return frame_.rgba[(size_t{y} * kWidth + x) * 4 + channel]; }

  Image frame_;
};

// Columns across every texel and between each pair: black to white, white
// to the translucent green, and the green to the transparent red, whose
// colour must not show. The pixel view's frames are exact; the others may be
// off by the rounding of the sampler's weights and conversions.
TEST_P(FilterFrameTest, ShowsTheFixtureAsItsModeFiltersIt) {
  const Mode mode = GetParam().mode;
  const int tolerance = mode == Mode::kPixelView ? 0 : 2;
  for (const uint32_t x : {10u, 75u, 99u, 100u, 125u, 150u, 175u, 200u, 225u, 250u, 275u, 300u, 325u, 390u}) {
    for (int channel = 0; channel < 3; ++channel) {
      const int expected = Expected(x, channel, mode);
      for (const uint32_t y : {0u, 100u, kHeight - 1}) {
        EXPECT_NEAR(At(x, y, channel), expected, tolerance) << "channel " << channel << " at " << x << ", " << y;
      }
    }
  }
}

// The figures each mode is for, spelled out: half-covered green shows half
// the light of full green (188 encoded, not 255 nor 128), or with
// --stored-values half the stored value; a quarter of the way from black to
// white (0.255 at column 75) is a quarter of the light, or of the stored
// value, and in the pixel view still black.
TEST_P(FilterFrameTest, ShowsHalfCoverageAndInBetweenValuesAsItsModeMeansThem) {
  const Mode mode = GetParam().mode;
  const int green = mode == Mode::kStoredValues ? 128 : 188;
  EXPECT_NEAR(At(250, 100, 0), 0, 1);
  EXPECT_NEAR(At(250, 100, 1), green, 1);
  EXPECT_NEAR(At(250, 100, 2), 0, 1);
  const int quarter = mode == Mode::kLinearLight ? 138 : mode == Mode::kStoredValues ? 65 : 0;
  EXPECT_NEAR(At(75, 100, 1), quarter, 1);
}

INSTANTIATE_TEST_SUITE_P(Rendered, FilterFrameTest, testing::ValuesIn(kFilterFrames),
                         [](const testing::TestParamInfo<FilterFrame>& info) {
                           const std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace vistrel_view
