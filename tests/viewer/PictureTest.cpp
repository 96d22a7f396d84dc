// The frames the viewer_render_* tests made vistrel-view write, decoded with
// the viewer's own WIC code and compared with where the sample picture
// (samples/make_orientation_png.py) must land: fitted with its aspect kept,
// centred, upright, not mirrored, and moved by the cursor's drag.
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ImageReading.h"
#include "ViewerFrame.h"

namespace vistrel_view {
namespace {

// The sample's layout.
constexpr float kSampleWidth = 320.0f;
constexpr float kSampleHeight = 160.0f;
constexpr int kBlue = 96;  // the background's constant blue

struct Rgb {
  int r, g, b;
};
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kCyan = {0, 255, 255};
constexpr Rgb kMagenta = {255, 0, 255};
constexpr Rgb kDeepBlue = {0, 0, 255};

// A point of the sample, in its pixels, and the colour it has there; none
// means the background, whose red and green tell the position.
struct Probe {
  const char* what;
  float u, v;
  std::optional<Rgb> colour;
};

// The four corner squares and the letter F, far enough from their edges
// that filtering leaves them their colour.
const std::vector<Probe> kWholePicture = {
    {"top-left square", 16, 16, kWhite},       {"top-right square", 304, 16, kCyan},
    {"bottom-left square", 16, 144, kMagenta}, {"bottom-right square", 304, 144, kDeepBlue},
    {"F's stem", 144, 110, kBlack},            {"F's top bar", 184, 44, kBlack},
    {"F's middle bar", 174, 79, kBlack},       {"background right of the F's middle bar", 200, 79, {}},
    {"background upper left", 90, 40, {}},     {"background lower right", 250, 120, {}},
};

struct Frame {
  const char* file;
  uint32_t width, height;
  float zoom;
  float dragX, dragY;  // the cursor's move with the button down, in frame pixels
  std::vector<Probe> probes;
};

void PrintTo(const Frame& frame, std::ostream* out) { *out << frame.file; }

std::string Name(const testing::TestParamInfo<Frame>& info) {
  std::string name = info.param.file;
  return name.substr(0, name.find('.'));
}

// The frames' arguments are in tests/viewer/CMakeLists.txt.
const Frame kFrames[] = {
    {"default.png", 800, 600, 1.0f, 0, 0, kWholePicture},
    {"odd_size.png", 333, 250, 1.0f, 0, 0, kWholePicture},
    // --zoom 2 --drag 400,300,250,220: only part of the picture is in view.
    {"zoom_drag.png", 800, 600, 2.0f, -150, -80,
     {{"F's stem", 144, 110, kBlack},
      {"F's middle bar", 174, 79, kBlack},
      {"background left of the F", 120, 60, {}},
      {"background right of the F", 220, 60, {}},
      {"background lower right", 250, 140, {}}}},
};

// Frame pixels per sample pixel, and where the sample's centre lies.
struct Placement {
  float scale;
  float centreX, centreY;
};

Placement PlacementOf(const Frame& frame) {
  const float fit = std::min(frame.width / kSampleWidth, frame.height / kSampleHeight);
  return {fit * frame.zoom, frame.width / 2.0f + frame.dragX, frame.height / 2.0f + frame.dragY};
}

// The background as the linear sampler reads it: each texel's value is
// round(index * 255 / (size - 1)), and texel centres lie at index + 0.5.
Rgb BackgroundAt(float u, float v) {
  const float red = (u - 0.5f) * 255.0f / (kSampleWidth - 1.0f);
  const float green = (v - 0.5f) * 255.0f / (kSampleHeight - 1.0f);
  return {static_cast<int>(std::lround(red)), static_cast<int>(std::lround(green)), kBlue};
}

Rgb PixelAt(const Image& image, uint32_t x, uint32_t y) {
  const uint8_t* pixel = &image.rgba[(size_t{y} * image.width + x) * 4];
  return {pixel[0], pixel[1], pixel[2]};
}

testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance) {
  const int off = std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g),
                            std::abs(actual.b - expected.b)});
  if (off <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                     << "), expected (" << expected.r << ", " << expected.g << ", "
                                     << expected.b << ") within " << tolerance;
}

class ViewerFrame : public testing::TestWithParam<Frame> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // The folder of the frames to check, one per renderer the viewer ran on.
    ASSERT_TRUE(LoadViewerFrame(GetParam().file, image_));
  }
  void TearDown() override { CoUninitialize(); }

  Image image_;
};

TEST_P(ViewerFrame, HasTheRequestedSize) {
  EXPECT_EQ(image_.width, GetParam().width);
  EXPECT_EQ(image_.height, GetParam().height);
}

TEST_P(ViewerFrame, ShowsThePictureWhereTheViewPutsIt) {
  const Frame& frame = GetParam();
  ASSERT_EQ(image_.width, frame.width);
  ASSERT_EQ(image_.height, frame.height);
  const Placement placement = PlacementOf(frame);
  for (const Probe& probe : frame.probes) {
    SCOPED_TRACE(probe.what);
    const float x = placement.centreX + (probe.u - kSampleWidth / 2) * placement.scale;
    const float y = placement.centreY + (probe.v - kSampleHeight / 2) * placement.scale;
    ASSERT_TRUE(x >= 0 && y >= 0 && x < frame.width && y < frame.height) << "probe outside the frame";
    const auto pixelX = static_cast<uint32_t>(x);
    const auto pixelY = static_cast<uint32_t>(y);
    const Rgb actual = PixelAt(image_, pixelX, pixelY);
    if (probe.colour) {
      EXPECT_TRUE(Near(actual, *probe.colour, 24)) << "at frame pixel " << pixelX << ", " << pixelY;
    } else {
      // The sample point that this pixel's centre shows.
      const float u = (pixelX + 0.5f - placement.centreX) / placement.scale + kSampleWidth / 2;
      const float v = (pixelY + 0.5f - placement.centreY) / placement.scale + kSampleHeight / 2;
      EXPECT_TRUE(Near(actual, BackgroundAt(u, v), 4)) << "at frame pixel " << pixelX << ", " << pixelY;
    }
  }
}

// Frames at zoom 1, where the whole picture is fitted in.
class FittedFrame : public ViewerFrame {};

TEST_P(FittedFrame, IsBlackAboveAndBelowThePicture) {
  const Frame& frame = GetParam();
  ASSERT_EQ(image_.width, frame.width);
  ASSERT_EQ(image_.height, frame.height);
  // The sample is wider than every frame here, so the bars are above and below.
  const Placement placement = PlacementOf(frame);
  const float top = placement.centreY - kSampleHeight / 2 * placement.scale;
  const float bottom = placement.centreY + kSampleHeight / 2 * placement.scale;
  ASSERT_GE(top, 2.0f);
  const uint32_t rows[] = {0, static_cast<uint32_t>(top / 2), static_cast<uint32_t>(top) - 1,
                           static_cast<uint32_t>(bottom) + 1, static_cast<uint32_t>((bottom + frame.height) / 2),
                           frame.height - 1};
  for (const uint32_t row : rows) {
    for (const uint32_t column : {0u, frame.width / 2, frame.width - 1}) {
      EXPECT_TRUE(Near(PixelAt(image_, column, row), kBlack, 0)) << "at frame pixel " << column << ", " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rendered, ViewerFrame, testing::ValuesIn(kFrames), Name);
INSTANTIATE_TEST_SUITE_P(Rendered, FittedFrame, testing::Values(kFrames[0], kFrames[1]), Name);

}  // namespace
}  // namespace vistrel_view
