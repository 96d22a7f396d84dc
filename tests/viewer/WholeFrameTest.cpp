// The frame that viewer_render_zoom_top made vistrel-view write at the top of
// its zoom range, checked pixel by pixel. Its drag puts the sample's
// background (samples/make_orientation_png.py) under the whole target, so
// every pixel must show the background colour of the point it covers; a part
// of the frame left undrawn stays black. Far beyond the range the precision of
// the huge clip coordinates costs exactly that.
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "CommandLine.h"
#include "ImageReading.h"
#include "ViewerFrame.h"

namespace vistrel_view {
namespace {

constexpr double kSampleWidth = 320.0;
constexpr double kSampleHeight = 160.0;
constexpr int kBlue = 96;  // the background's constant blue

// --size 800x600 --zoom 100 --drag 22900,10300,400,300 (CMakeLists.txt): the
// cursor moves by (-22500, -10000) target pixels, which at 250 target pixels
// per sample pixel brings the sample point (250, 120) to the target's centre.
// The frame shows the sample from (248.4, 118.8) to (251.6, 121.2), clear of
// the letter F and the corner squares.
constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;
constexpr double kScale = 2.5 * 100.0;  // the fit of 320 x 160 into 800 x 600, times the zoom
constexpr double kCentreX = kWidth / 2.0 - 22500.0;
constexpr double kCentreY = kHeight / 2.0 - 10000.0;

// What the linear sampler reads from the background at sample point (u, v):
// texel values are round(index * 255 / (size - 1)), texel centres at index + 0.5.
int ExpectedRed(double u) { return static_cast<int>(std::lround((u - 0.5) * 255.0 / (kSampleWidth - 1.0))); }
int ExpectedGreen(double v) { return static_cast<int>(std::lround((v - 0.5) * 255.0 / (kSampleHeight - 1.0))); }

TEST(WholeFrame, EveryPixelAtTheTopOfTheZoomRangeShowsThePicture) {
  ASSERT_EQ(kMaxZoom, 100.0f) << "the frame's --zoom is the top of the viewer's range";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  Image image;
  const testing::AssertionResult loaded = LoadViewerFrame("zoom_top.png", image);
  CoUninitialize();
  ASSERT_TRUE(loaded);
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);

  long wrong = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t* pixel = &image.rgba[(size_t{y} * kWidth + x) * 4];
      const double u = (x + 0.5 - kCentreX) / kScale + kSampleWidth / 2;
      const double v = (y + 0.5 - kCentreY) / kScale + kSampleHeight / 2;
      const int off = std::max({std::abs(pixel[0] - ExpectedRed(u)), std::abs(pixel[1] - ExpectedGreen(v)),
                                std::abs(pixel[2] - kBlue)});
      if (off > 4 && ++wrong <= 5) {
        ADD_FAILURE() << "frame pixel " << x << ", " << y << " is (" << int{pixel[0]} << ", " << int{pixel[1]}
                      << ", " << int{pixel[2]} << "), expected (" << ExpectedRed(u) << ", " << ExpectedGreen(v)
                      << ", " << kBlue << ") within 4";
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that do not show the picture";
}

}  // namespace
}  // namespace vistrel_view
