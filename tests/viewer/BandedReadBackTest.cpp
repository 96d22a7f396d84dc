// The viewer reads a frame back a band of rows at a time (Targets.cpp), into
// memory and, for --out, through the encoder into a file. On a real device, a
// target whose every row says which row it is must come back row for row:
// one band exactly, one band and one row more, and a height that ends in a
// partial band, whose last rows a band read short, or left unread, would
// fill with another band's.
#include <gtest/gtest.h>
#include <objbase.h>

#include <ostream>
#include <string>
#include <vector>

#include "HardwareDevice.h"
#include "ImageReading.h"
#include "ImageWriting.h"
#include "Reporting.h"
#include "Targets.h"
#include "TempDirectory.h"

namespace vistrel_view {
namespace {

using vistrel_test::ComPtr;

// 4 MiB a band: 349 rows of 3000 pixels (ImageWriting.h).
constexpr uint32_t kWidth = 3000;
constexpr uint32_t kBandRows = 349;

struct BandCase {
  const char* name;
  uint32_t height;
};

void PrintTo(const BandCase& entry, std::ostream* out) { *out << entry.name; }

const BandCase kHeights[] = {
    {"one band exactly", kBandRows},
    {"one band and one row", kBandRows + 1},
    {"two bands and a partial third", 1000},
};

// Red and green hold the row (red its low byte), blue the column's low byte.
uint8_t ExpectedChannel(uint32_t x, uint32_t y, int channel) {
  switch (channel) {
    case 0: return static_cast<uint8_t>(y & 0xFF);
    case 1: return static_cast<uint8_t>(y >> 8);
    case 2: return static_cast<uint8_t>(x & 0xFF);
    default: return 255;
  }
}

ComPtr<ID3D10Texture2D> RowNumberedTarget(ID3D10Device* device, uint32_t height) {
  std::vector<uint8_t> rgba(size_t{kWidth} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 4; ++c) rgba[(size_t{y} * kWidth + x) * 4 + c] = ExpectedChannel(x, y, c);
    }
  }
  const D3D10_TEXTURE2D_DESC desc =
      vistrel_test::TextureDesc(kWidth, height, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0);
  const D3D10_SUBRESOURCE_DATA data = {rgba.data(), kWidth * 4, 0};
  ComPtr<ID3D10Texture2D> texture;
  vistrel_test::ThrowIfFailed(device->CreateTexture2D(&desc, &data, &texture), "CreateTexture2D");
  return texture;
}

// Every row of `image` as RowNumberedTarget made it, in the first `channels`
// channels (3 for a file, which keeps no alpha); the first wrong row is named
// with the row its first pixel shows.
testing::AssertionResult RowsInPlace(const Image& image, uint32_t height, int channels) {
  if (image.width != kWidth || image.height != height) {
    return testing::AssertionFailure() << "an image of " << image.width << " x " << image.height;
  }
  long wrongRows = 0;
  std::string first;
  for (uint32_t y = 0; y < height; ++y) {
    bool right = true;
    for (uint32_t x = 0; x < kWidth && right; ++x) {
      const uint8_t* pixel = &image.rgba[(size_t{y} * kWidth + x) * 4];
      for (int c = 0; c < channels; ++c) right = right && pixel[c] == ExpectedChannel(x, y, c);
    }
    if (right || wrongRows++ > 0) continue;
    const uint8_t* shown = &image.rgba[size_t{y} * kWidth * 4];
    first = "row " + std::to_string(y) + " shows row " + std::to_string(shown[0] + 256 * shown[1]);
  }
  if (wrongRows == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrongRows << " of " << height << " rows wrong, the first: " << first;
}

// One device for all the cases: making one is most of a case's time.
class BandedReadBack : public testing::TestWithParam<BandCase> {
 protected:
  static void SetUpTestSuite() { device_ = vistrel_test::CreateHardwareDevice(); }
  static void TearDownTestSuite() { device_.Reset(); }

  void SetUp() override {
    ASSERT_EQ(BandRows(kWidth, 1000), kBandRows) << "the band the heights are chosen around";
    target_ = RowNumberedTarget(device_.Get(), GetParam().height);
  }

  static inline ComPtr<ID3D10Device> device_;
  ComPtr<ID3D10Texture2D> target_;
};

TEST_P(BandedReadBack, IntoMemoryKeepsEveryRowInPlace) {
  EXPECT_TRUE(RowsInPlace(ReadBack(device_.Get(), target_.Get()), GetParam().height, 4));
}

TEST_P(BandedReadBack, IntoAFileKeepsEveryRowInPlace) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  Image image;
  try {
    const vistrel_test::TempDirectory folder;
    const std::wstring path = folder.File(L"frame.png");
    const FrameReadBack frame(device_.Get(), target_.Get());
    SaveImageFile(path, ImageFormat::kPng, frame.Rows());
    image = LoadImageFile(path);
  } catch (const Failure& failure) {
    ADD_FAILURE() << std::string(failure.message.begin(), failure.message.end());
  }
  CoUninitialize();
  EXPECT_TRUE(RowsInPlace(image, GetParam().height, 3));
}

INSTANTIATE_TEST_SUITE_P(Heights, BandedReadBack, testing::ValuesIn(kHeights));

}  // namespace
}  // namespace vistrel_view
