// How well the viewer's frames show a picture zoomed out: drawn by the built
// Vistrel.dll through the viewer's own scene code (mip chain, samplers, blend
// state, targets, read-back), scored against what a perfect viewer shows, the
// exact k x k area average taken in linear light. A 960 x 720 picture fills a
// 960 x 720 target at zoom 1, so at zoom 1/k it is drawn 960/k x 720/k at the
// centre, each target pixel covering k x k source pixels exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Plugin.h"
#include "Reporting.h"
#include "Scene.h"
#include "Targets.h"
#include "TestFiles.h"
#include "TestImages.h"

namespace vistrel_view {
namespace {

using vistrel_test::EncodeSrgb;
using vistrel_test::TestImage;

constexpr uint32_t kWidth = 960;
constexpr uint32_t kHeight = 720;

// The sRGB transfer function, written out apart from the viewer's tables.
double Decode(uint8_t encoded) {
  const double value = encoded / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}
enum class Picture { kZonePlate, kLandscape, kTranslucentLandscape };

const char* NameOf(Picture picture) {
  switch (picture) {
    case Picture::kZonePlate:
      return "zone plate";
    case Picture::kLandscape:
      return "landscape";
    case Picture::kTranslucentLandscape:
      return "translucent landscape";
  }
  return "";
}

// Each made on first use. The translucent landscape takes the zone plate as
// its alpha: coverage with detail at every frequency, fully transparent in
// places, over bright sky.
const TestImage& PictureOf(Picture picture) {
  switch (picture) {
    case Picture::kZonePlate: {
      static const TestImage zonePlate = vistrel_test::ZonePlate(kWidth, kHeight);
      return zonePlate;
    }
    case Picture::kLandscape: {
      static const TestImage landscape = vistrel_test::Landscape(kWidth, kHeight);
      return landscape;
    }
    case Picture::kTranslucentLandscape: {
      static const TestImage translucent = [] {
        TestImage image = PictureOf(Picture::kLandscape);
        const TestImage& alpha = PictureOf(Picture::kZonePlate);
        for (size_t pixel = 0; pixel < size_t{kWidth} * kHeight; ++pixel)
          image.rgba[pixel * 4 + 3] = alpha.rgba[pixel * 4];
        return image;
      }();
      return translucent;
    }
  }
  throw std::logic_error("no such picture");
}

// Each pixel of a picture composited over black, in linear light, three
// values a pixel.
const std::vector<double>& CompositeOf(Picture picture) {
  static std::map<Picture, std::vector<double>> composites;
  std::vector<double>& composite = composites[picture];
  if (composite.empty()) {
    double decoded[256];
    for (int code = 0; code < 256; ++code) decoded[code] = Decode(static_cast<uint8_t>(code));
    const TestImage& image = PictureOf(picture);
    composite.resize(size_t{image.width} * image.height * 3);
    for (size_t pixel = 0; pixel < size_t{image.width} * image.height; ++pixel) {
      const uint8_t* rgba = &image.rgba[pixel * 4];
      for (int c = 0; c < 3; ++c) {
        composite[pixel * 3 + c] = decoded[rgba[c]] * (rgba[3] / 255.0);
      }
    }
  }
  return composite;
}

// What a perfect viewer writes for the k x k source pixels from (x, y): their
// composite over black, averaged, as 8-bit values.
void AreaAverage(Picture picture, uint32_t x, uint32_t y, uint32_t k, int out[3]) {
  const std::vector<double>& composite = CompositeOf(picture);
  double sum[3] = {};
  for (uint32_t j = 0; j < k; ++j) {
    for (uint32_t i = 0; i < k; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += composite[(size_t{y + j} * kWidth + x + i) * 3 + c];
    }
  }
  for (int c = 0; c < 3; ++c) out[c] = EncodeSrgb(sum[c] / (k * k));
}

[[noreturn]] void Rethrow(const Failure& failure) {
  throw std::runtime_error("vistrel-view's code failed: " + vistrel_test::Narrow(failure.message));
}

// The viewer's pieces holding one picture, drawing into a 960 x 720 target.
class ViewerOnPicture {
 public:
  explicit ViewerOnPicture(const TestImage& picture) try
      : library_(LoadPluginLibrary(L"")),  // Vistrel.dll beside this program, as the viewer finds it
        scene_(CreateScene(Image{picture.width, picture.height, picture.rgba}, Filtering::kLinearLight)),
        plugin_(CreatePluginObject(library_)),
        target_(CreateOffscreenTarget(scene_.device.Get(), kWidth, kHeight, scene_.targetFormat)) {
    InitializePlugin(*plugin_, scene_, 1.0f);
  } catch (const Failure& failure) {
    Rethrow(failure);
  }

  Image Draw(float zoom, bool pixelView) {
    try {
      plugin_->SetViewParams(zoom, 0, 0, 0, 0, 0.0f);
      RenderFrame(*plugin_, scene_, target_, pixelView);
      return ReadBack(scene_.device.Get(), target_.texture.Get());
    } catch (const Failure& failure) {
      Rethrow(failure);
    }
  }

 private:
  // Destroyed in reverse: the plug-in object before the scene it drew, the
  // library last.
  PluginLibrary library_;
  Scene scene_;
  PluginObject plugin_;
  RenderTarget target_;
};

// The viewer of the last picture asked for, kept for the tests that follow;
// one device at a time, as a 32-bit process under Wine's Vulkan renderer runs
// out of room with a few.
ViewerOnPicture& ViewerFor(Picture picture) {
  static std::unique_ptr<ViewerOnPicture> viewer;
  static Picture shown;
  if (!viewer || shown != picture) {
    viewer.reset();
    viewer = std::make_unique<ViewerOnPicture>(PictureOf(picture));
    shown = picture;
  }
  return *viewer;
}

const uint8_t* PixelAt(const Image& frame, uint32_t x, uint32_t y) {
  return &frame.rgba[(size_t{y} * frame.width + x) * 4];
}

// Where the picture lies at zoom 1/k: target pixels [left, left + width) x [top, top + height).
struct Block {
  uint32_t left, top, width, height;
};
Block BlockAt(uint32_t k) { return {(kWidth - kWidth / k) / 2, (kHeight - kHeight / k) / 2, kWidth / k, kHeight / k}; }

// The peak signal-to-noise ratio in dB over the block's colour channels
// against the area averages; infinite for an exact frame.
double Psnr(const Image& frame, Picture picture, uint32_t k) {
  const Block block = BlockAt(k);
  double squares = 0.0;
  for (uint32_t y = 0; y < block.height; ++y) {
    for (uint32_t x = 0; x < block.width; ++x) {
      int expected[3];
      AreaAverage(picture, x * k, y * k, k, expected);
      const uint8_t* actual = PixelAt(frame, block.left + x, block.top + y);
      for (int c = 0; c < 3; ++c) squares += std::pow(actual[c] - expected[c], 2.0);
    }
  }
  const double meanSquare = squares / (3.0 * block.width * block.height);
  return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

// The picture lies exactly on the block: black all around it, and every
// edge row and column of the block drawn (some pixel in it not black).
testing::AssertionResult LiesOnTheBlock(const Image& frame, uint32_t k) {
  const Block block = BlockAt(k);
  long outsideLit = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool inside =
          x >= block.left && x < block.left + block.width && y >= block.top && y < block.top + block.height;
      const uint8_t* pixel = PixelAt(frame, x, y);
      if (!inside && (pixel[0] | pixel[1] | pixel[2]) != 0) ++outsideLit;
    }
  }
  if (outsideLit > 0) return testing::AssertionFailure() << outsideLit << " pixels outside the block are not black";
  const auto lit = [&](uint32_t x, uint32_t y) {
    const uint8_t* pixel = PixelAt(frame, x, y);
    return (pixel[0] | pixel[1] | pixel[2]) != 0;
  };
  const uint32_t right = block.left + block.width - 1;
  const uint32_t bottom = block.top + block.height - 1;
  for (const uint32_t row : {block.top, bottom}) {
    bool drawn = false;
    for (uint32_t x = block.left; x <= right; ++x) drawn = drawn || lit(x, row);
    if (!drawn) return testing::AssertionFailure() << "row " << row << " of the block is all black";
  }
  for (const uint32_t column : {block.left, right}) {
    bool drawn = false;
    for (uint32_t y = block.top; y <= bottom; ++y) drawn = drawn || lit(column, y);
    if (!drawn) return testing::AssertionFailure() << "column " << column << " of the block is all black";
  }
  return testing::AssertionSuccess();
}

// The largest difference of a colour channel from the area averages.
int LargestDifference(const Image& frame, Picture picture, uint32_t k) {
  const Block block = BlockAt(k);
  int largest = 0;
  for (uint32_t y = 0; y < block.height; ++y) {
    for (uint32_t x = 0; x < block.width; ++x) {
      int expected[3];
      AreaAverage(picture, x * k, y * k, k, expected);
      const uint8_t* actual = PixelAt(frame, block.left + x, block.top + y);
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(actual[c] - expected[c]));
    }
  }
  return largest;
}

class PixelViewZoomedOut : public testing::TestWithParam<uint32_t> {};

// The pixel view changes magnification only: zoomed out, its frames are the
// smooth view's, bit for bit, where a point-sampled mip level would differ.
TEST_P(PixelViewZoomedOut, DrawsTheSmoothViewsFrame) {
  const float zoom = 1.0f / static_cast<float>(GetParam());
  ViewerOnPicture& viewer = ViewerFor(Picture::kZonePlate);
  const Image smooth = viewer.Draw(zoom, false);
  const Image pixels = viewer.Draw(zoom, true);
  EXPECT_TRUE(smooth.rgba == pixels.rgba);
}

INSTANTIATE_TEST_SUITE_P(Viewer, PixelViewZoomedOut, testing::Values(3u, 5u));

constexpr int kAny = 255;

struct ZoomOutCase {
  Picture picture;
  uint32_t k;
  double minimumDb;
  int largestDifference;  // of any channel from the area average
};

void PrintTo(const ZoomOutCase& c, std::ostream* out) { *out << NameOf(c.picture) << " at 1/" << c.k; }

// At zoom 1 each pixel shows its texel, off by at most the rounding of the
// sRGB conversions. At 1/2, 1/4 and 1/8 a mip level is sampled at its texel
// centres, which hold the area averages. Between them the trilinear filter
// blends two bilinear samples, which is no box filter: the bounds there are
// the zone plate's goals, and the landscape's measured figures less 0.5 dB.
// The cases of a picture follow each other, so each picture is uploaded once.
const ZoomOutCase kZoomOutCases[] = {
    {Picture::kZonePlate, 1, 48.0, 1},
    {Picture::kZonePlate, 2, 48.0, 1},
    {Picture::kZonePlate, 3, 20.0, kAny},
    {Picture::kZonePlate, 4, 48.0, 1},
    {Picture::kZonePlate, 5, 24.0, kAny},
    {Picture::kZonePlate, 6, 25.5, kAny},
    {Picture::kZonePlate, 8, 48.0, 1},
    {Picture::kLandscape, 1, 48.0, 1},
    {Picture::kLandscape, 2, 48.0, 1},
    {Picture::kLandscape, 3, 31.9, kAny},
    {Picture::kLandscape, 4, 48.0, 1},
    {Picture::kLandscape, 5, 34.1, kAny},
    {Picture::kLandscape, 6, 34.2, kAny},
    {Picture::kLandscape, 8, 48.0, 1},
    // Coverage is averaged with the colour it weighs: no fringes, and no
    // colour of transparent pixels shows.
    {Picture::kTranslucentLandscape, 1, 48.0, 1},
    {Picture::kTranslucentLandscape, 2, 48.0, 1},
    {Picture::kTranslucentLandscape, 4, 48.0, 1},
};

class ZoomedOut : public testing::TestWithParam<ZoomOutCase> {};

TEST_P(ZoomedOut, ScoresAgainstTheAreaAverage) {
  const ZoomOutCase& c = GetParam();
  const Image frame = ViewerFor(c.picture).Draw(1.0f / static_cast<float>(c.k), false);
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  EXPECT_TRUE(LiesOnTheBlock(frame, c.k));
  const double psnr = Psnr(frame, c.picture, c.k);
  std::printf("quality: %s at 1/%u: %.2f dB\n", NameOf(c.picture), c.k, psnr);
  EXPECT_GE(psnr, c.minimumDb);
  if (c.largestDifference != kAny) {
    EXPECT_LE(LargestDifference(frame, c.picture, c.k), c.largestDifference);
  }
}

std::string CaseName(const testing::TestParamInfo<ZoomOutCase>& info) {
  std::string name = NameOf(info.param.picture);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name + "_at_1_" + std::to_string(info.param.k);
}

INSTANTIATE_TEST_SUITE_P(Viewer, ZoomedOut, testing::ValuesIn(kZoomOutCases), CaseName);

}  // namespace
}  // namespace vistrel_view
