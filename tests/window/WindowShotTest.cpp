// The screenshots that drive-window.sh took of a 400 x 300 vistrel-view
// window showing samples/orientation.png, after each input, checked against
// where --help says the picture must be: the wheel zooms by 1.25 a notch
// within 0.01 to 100 and keeps the point under the cursor in place, a drag
// moves the image with the cursor, both as far as the pan's limit allows (an
// edge stops where it lies at zoom 1; at zoom 1 and below the image is
// centred), and Home returns to zoom 1. Then, in the pixel view, the point
// under the cursor after many notches, to the pixel; and the window made
// small, against the headless frame of the same size.
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ImageReading.h"
#include "Reporting.h"
#include "TestFiles.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The sample picture (samples/make_orientation_png.py): 320 x 160, fitted
// into the window at 1.25 window pixels per sample pixel.
constexpr double kSampleWidth = 320.0;
constexpr double kSampleHeight = 160.0;
constexpr double kFit = kWidth / kSampleWidth;

// Where the picture is: the zoom, and the image centre's offset from the
// window's centre, in window pixels.
struct View {
  double zoom;
  double centreX, centreY;
};

View Limited(View view) {
  // The image's half-extent at zoom 1 is 200 x 100 window pixels.
  const double slack = std::max(0.0, view.zoom - 1.0);
  view.centreX = std::clamp(view.centreX, -200.0 * slack, 200.0 * slack);
  view.centreY = std::clamp(view.centreY, -100.0 * slack, 100.0 * slack);
  return view;
}

// Notches of the wheel with the cursor on window pixel (x, y), one at a time.
View Wheel(View view, int notches, int x, int y) {
  const double pointX = x + 0.5 - kWidth / 2.0;
  const double pointY = y + 0.5 - kHeight / 2.0;
  for (int i = 0; i < std::abs(notches); ++i) {
    const double zoom = std::clamp(notches > 0 ? view.zoom * 1.25 : view.zoom / 1.25, 0.01, 100.0);
    const double ratio = zoom / view.zoom;
    view = Limited({zoom, pointX - (pointX - view.centreX) * ratio, pointY - (pointY - view.centreY) * ratio});
  }
  return view;
}

View Drag(View view, int fromX, int fromY, int toX, int toY) {
  return Limited({view.zoom, view.centreX + (toX - fromX), view.centreY + (toY - fromY)});
}

View Home() { return {1.0, 0.0, 0.0}; }

struct Shot {
  const char* name;
  View view;
};

void PrintTo(const Shot& shot, std::ostream* out) { *out << shot.name; }

std::string Name(const testing::TestParamInfo<Shot>& info) { return info.param.name; }

// drive-window.sh's inputs, in its order, and what each must show.
std::vector<Shot> Shots() {
  std::vector<Shot> shots;
  View view = Home();
  shots.push_back({"start", view});
  shots.push_back({"wheel_up", view = Wheel(view, 1, 300, 200)});
  shots.push_back({"second_wheel_up", view = Wheel(view, 1, 100, 100)});
  shots.push_back({"wheel_down", view = Wheel(view, -1, 350, 250)});
  shots.push_back({"drag", view = Drag(view, 200, 150, 170, 140)});
  shots.push_back({"drag_to_limit", view = Drag(view, 100, 100, 300, 250)});
  shots.push_back({"wheel_up_at_limit", view = Wheel(view, 1, 120, 90)});
  // Held at the limit on both axes, then zoomed out: the new zoom's smaller
  // limit moves the image before the wheel's own move.
  shots.push_back({"drag_past_limit", view = Drag(view, 300, 250, 100, 60)});
  shots.push_back({"wheel_down_at_limit", view = Wheel(view, -1, 50, 280)});
  shots.push_back({"home", view = Home()});
  shots.push_back({"lowest_zoom", view = Wheel(Wheel(view, -30, 200, 150), 1, 200, 150)});
  shots.push_back({"highest_zoom", view = Wheel(Wheel(Home(), 25, 300, 200), -1, 300, 200)});
  return shots;
}

// The pixel view's shots of the wheel at one cursor position.
std::vector<Shot> DriftShots() {
  View view = Wheel(Home(), 20, 170, 95);
  std::vector<Shot> shots = {{"drift_in", view}};
  view = Wheel(Wheel(Wheel(view, -15, 170, 95), 15, 170, 95), -15, 170, 95);
  shots.push_back({"drift_out", view});
  return shots;
}

struct Rgb {
  int r, g, b;
};

// An xwd screenshot: a header of big-endian 32-bit fields, the window's name,
// a colour map, then rows of pixels in the byte order and masks it states.
class Screenshot {
 public:
  explicit Screenshot(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bytes_.size() < 100) return;
    const uint32_t headerSize = Field(0);
    width_ = Field(4);
    height_ = Field(5);
    littleEndian_ = Field(7) == 0;
    bitsPerPixel_ = Field(11);
    bytesPerLine_ = Field(12);
    masks_[0] = Field(14);
    masks_[1] = Field(15);
    masks_[2] = Field(16);
    pixels_ = size_t{headerSize} + size_t{Field(19)} * 12;
  }

  bool Valid() const {
    return bitsPerPixel_ == 32 && width_ > 0 && bytes_.size() >= pixels_ + size_t{bytesPerLine_} * height_;
  }
  int width() const { return static_cast<int>(width_); }
  int height() const { return static_cast<int>(height_); }

  Rgb At(int x, int y) const {
    const uint8_t* p = &bytes_[pixels_ + size_t(y) * bytesPerLine_ + size_t(x) * 4];
    const uint32_t value = littleEndian_ ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                         : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
      uint32_t mask = masks_[i];
      uint32_t channel = value & mask;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        channel >>= 1;
      }
      channels[i] = static_cast<int>(channel);
    }
    return {channels[0], channels[1], channels[2]};
  }

 private:
  uint32_t Field(int index) const {
    const uint8_t* p = &bytes_[size_t(index) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }

  std::vector<uint8_t> bytes_;
  uint32_t width_ = 0, height_ = 0, bitsPerPixel_ = 0, bytesPerLine_ = 0;
  uint32_t masks_[3] = {};
  bool littleEndian_ = true;
  size_t pixels_ = 0;
};

// The sample picture's colour at sample point (u, v) far enough from any
// edge of its parts, and how far (u, v) is from the nearest such edge.
struct Layout {
  Rgb colour;
  bool background;
  double edgeDistance;
};

Layout LayoutAt(double u, double v) {
  struct Part {
    double x0, y0, x1, y1;
    Rgb colour;
  };
  // The corner squares and the three bars of the letter F.
  static const Part kParts[] = {
      {0, 0, 32, 32, {255, 255, 255}},   {288, 0, 320, 32, {0, 255, 255}}, {0, 128, 32, 160, {255, 0, 255}},
      {288, 128, 320, 160, {0, 0, 255}}, {136, 36, 152, 124, {0, 0, 0}},   {136, 36, 192, 52, {0, 0, 0}},
      {136, 72, 180, 86, {0, 0, 0}},
  };
  // The picture's own edges count too.
  double distance = std::min({u, v, kSampleWidth - u, kSampleHeight - v});
  const Part* inside = nullptr;
  for (const Part& part : kParts) {
    const bool in = u >= part.x0 && u < part.x1 && v >= part.y0 && v < part.y1;
    if (in) inside = &part;
    const double dx = std::max({part.x0 - u, 0.0, u - part.x1});
    const double dy = std::max({part.y0 - v, 0.0, v - part.y1});
    const double gap = in ? std::min({u - part.x0, part.x1 - u, v - part.y0, part.y1 - v}) : std::hypot(dx, dy);
    distance = std::min(distance, gap);
  }
  if (inside) return {inside->colour, false, distance};
  // Red grows to the right, green downwards; texel centres at index + 0.5.
  const Rgb background = {static_cast<int>(std::lround((u - 0.5) * 255.0 / (kSampleWidth - 1.0))),
                          static_cast<int>(std::lround((v - 0.5) * 255.0 / (kSampleHeight - 1.0))), 96};
  return {background, true, distance};
}

int Difference(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class WindowShot : public testing::TestWithParam<Shot> {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("VISTREL_WINDOW_SHOTS");
    ASSERT_NE(folder, nullptr) << "VISTREL_WINDOW_SHOTS names no folder of screenshots";
    shot_ = Screenshot(std::string(folder) + "/" + GetParam().name + ".xwd");
    ASSERT_TRUE(shot_.Valid()) << "no 32-bit xwd screenshot " << GetParam().name << ".xwd";
    ASSERT_EQ(shot_.width(), kWidth);
    ASSERT_EQ(shot_.height(), kHeight);
  }

  Screenshot shot_{""};
};

// Every eighth pixel of each axis: black well outside the image, and the
// picture's colour well inside each of its parts. "Well" allows for the
// wheel's rounding to whole cursor pixels (half a pixel a notch) and for the
// linear filter's blur of one sample pixel.
TEST_P(WindowShot, ShowsThePictureWhereTheInputPutsIt) {
  const View view = GetParam().view;
  const double scale = kFit * view.zoom;  // window pixels per sample pixel
  const double left = kWidth / 2.0 + view.centreX - kSampleWidth / 2.0 * scale;
  const double top = kHeight / 2.0 + view.centreY - kSampleHeight / 2.0 * scale;
  const double margin = 3.0 + 1.5 * scale;
  int checked = 0;
  for (int y = 4; y < kHeight; y += 8) {
    for (int x = 4; x < kWidth; x += 8) {
      const double u = (x + 0.5 - left) / scale;
      const double v = (y + 0.5 - top) / scale;
      const Rgb actual = shot_.At(x, y);
      const double outside = std::max({-u, -v, u - kSampleWidth, v - kSampleHeight}) * scale;
      if (outside > 3.0) {
        EXPECT_EQ(Difference(actual, {0, 0, 0}), 0) << "not black outside the image at " << x << ", " << y;
        ++checked;
        continue;
      }
      const Layout expected = LayoutAt(u, v);
      if (outside > -margin || expected.edgeDistance * scale < margin) continue;
      EXPECT_LE(Difference(actual, expected.colour), expected.background ? 4 : 24)
          << "at " << x << ", " << y << " (sample point " << u << ", " << v << "): (" << actual.r << ", "
          << actual.g << ", " << actual.b << "), expected (" << expected.colour.r << ", " << expected.colour.g
          << ", " << expected.colour.b << ")";
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
}

INSTANTIATE_TEST_SUITE_P(Input, WindowShot, testing::ValuesIn(Shots()), Name);

// The pixel view shows each sample texel as a sharp square; every window
// pixel further than one pixel from a texel's edge shows that texel's colour
// exactly (within the sRGB round trip). The wheel keeps the picture within
// half a pixel of where the input puts it, so nothing is off by more.
class DriftShot : public WindowShot {};

TEST_P(DriftShot, ShowsEachTexelWhereTheInputPutsIt) {
  const View view = GetParam().view;
  const double scale = kFit * view.zoom;
  const double left = kWidth / 2.0 + view.centreX - kSampleWidth / 2.0 * scale;
  const double top = kHeight / 2.0 + view.centreY - kSampleHeight / 2.0 * scale;
  int checked = 0;
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double u = (x + 0.5 - left) / scale;
      const double v = (y + 0.5 - top) / scale;
      const double edgeX = std::abs(u - std::round(u)) * scale;
      const double edgeY = std::abs(v - std::round(v)) * scale;
      if (u < 0.0 || v < 0.0 || u >= kSampleWidth || v >= kSampleHeight || edgeX <= 1.0 || edgeY <= 1.0) continue;
      const Rgb expected = LayoutAt(std::floor(u) + 0.5, std::floor(v) + 0.5).colour;
      const Rgb actual = shot_.At(x, y);
      ++checked;
      if (Difference(actual, expected) > 1 && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << ", " << y << " (texel " << std::floor(u) << ", " << std::floor(v) << "): ("
                      << actual.r << ", " << actual.g << ", " << actual.b << "), expected (" << expected.r << ", "
                      << expected.g << ", " << expected.b << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << checked << " pixels";
  EXPECT_GT(checked, kWidth * kHeight / 8);  // a fifth of them where a texel is 3.8 pixels
}

INSTANTIATE_TEST_SUITE_P(Wheel, DriftShot, testing::ValuesIn(DriftShots()), Name);

// A window made small, down to 1 x 1, shows the same picture as the headless
// frame of its size.
class SmallWindow : public testing::TestWithParam<const char*> {};

TEST_P(SmallWindow, ShowsTheHeadlessFrameOfItsSize) {
  const char* folder = std::getenv("VISTREL_WINDOW_SHOTS");
  ASSERT_NE(folder, nullptr);
  const std::string size = GetParam();
  const Screenshot shot(std::string(folder) + "/small_" + size + ".xwd");
  ASSERT_TRUE(shot.Valid());
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // Widened from Windows' own copy of the folder: getenv's is in the ANSI
  // code page, which the screenshot's narrow file name above goes through too.
  const std::wstring path =
      vistrel_test::EnvironmentText(L"VISTREL_WINDOW_SHOTS") + L"/headless_" + vistrel_test::Widen(size) + L".png";
  vistrel_view::Image frame;
  try {
    frame = vistrel_view::LoadImageFile(path);
  } catch (const vistrel_view::Failure& failure) {
    ADD_FAILURE() << std::string(failure.message.begin(), failure.message.end());
  }
  CoUninitialize();
  ASSERT_EQ(shot.width(), static_cast<int>(frame.width));
  ASSERT_EQ(shot.height(), static_cast<int>(frame.height));
  int wrong = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const uint8_t* p = &frame.rgba[(size_t(y) * frame.width + x) * 4];
      const Rgb expected = {p[0], p[1], p[2]};
      const Rgb actual = shot.At(x, y);
      if (Difference(actual, expected) > 1 && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << ", " << y << ": (" << actual.r << ", " << actual.g << ", " << actual.b
                      << "), the headless frame (" << expected.r << ", " << expected.g << ", " << expected.b << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindow, testing::Values("100x100", "16x16", "1x1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.replace(name.find('x'), 1, "_by_");
                         });

// At the lowest zoom the picture is 5 x 2.5 window pixels in the middle, and
// it is drawn: every pixel whose centre it covers shows some of it.
TEST(LowestZoom, ShowsATinyPictureInTheMiddle) {
  const char* folder = std::getenv("VISTREL_WINDOW_SHOTS");
  ASSERT_NE(folder, nullptr);
  const Screenshot shot(std::string(folder) + "/lowest_zoom.xwd");
  ASSERT_TRUE(shot.Valid());
  for (int y = 149; y <= 150; ++y) {
    for (int x = 198; x <= 201; ++x) {
      EXPECT_GT(Difference(shot.At(x, y), {0, 0, 0}), 0) << "black at " << x << ", " << y;
    }
  }
}

// The same sample point stays under the cursor all the way up to the highest
// zoom and one notch back: the colour under it is the one it had at zoom 1.
TEST(HighestZoom, KeepsThePointUnderTheCursor) {
  const char* folder = std::getenv("VISTREL_WINDOW_SHOTS");
  ASSERT_NE(folder, nullptr);
  const Screenshot home(std::string(folder) + "/home.xwd");
  const Screenshot highest(std::string(folder) + "/highest_zoom.xwd");
  ASSERT_TRUE(home.Valid() && highest.Valid());
  EXPECT_LE(Difference(highest.At(300, 200), home.At(300, 200)), 4);
}

}  // namespace
