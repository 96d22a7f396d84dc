// The viewer's mip chain and sRGB conversion, made on the CPU: level sizes,
// exact area averages (odd sides included), one rounding per level, light
// against stored values, and premultiplied alpha; and the chain as a plain
// sum over each texel's taps would make it, texel for texel, at sizes made on
// one thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "MipChain.h"
#include "Scene.h"

namespace vistrel_view {
namespace {

double EncodeExactly(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

TEST(SrgbConversion, DecodesEveryCodeAsTheFormulaDoes) {
  for (int code = 0; code < 256; ++code) {
    const double value = code / 255.0;
    const double expected = value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    EXPECT_FLOAT_EQ(SrgbToLinear(static_cast<uint8_t>(code)), static_cast<float>(expected)) << "code " << code;
  }
}

TEST(SrgbConversion, EncodesEveryCodeBackToItself) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(LinearToSrgb(SrgbToLinear(static_cast<uint8_t>(code))), code);
  }
}

TEST(SrgbConversion, EncodesToTheNearestCode) {
  for (int step = 0; step <= 20000; ++step) {
    const double linear = step / 20000.0;
    const long expected = std::lround(255.0 * EncodeExactly(linear));
    // Values within float rounding of a halfway point may go either way.
    const double halfwayDistance =
        std::abs(255.0 * EncodeExactly(linear) - std::floor(255.0 * EncodeExactly(linear)) - 0.5);
    if (halfwayDistance < 1e-4) continue;
    EXPECT_EQ(LinearToSrgb(static_cast<float>(linear)), expected) << "linear " << linear;
  }
  EXPECT_EQ(LinearToSrgb(-0.5f), 0);
  EXPECT_EQ(LinearToSrgb(2.0f), 255);
}

struct SizeCase {
  uint32_t width, height;
  std::vector<std::pair<uint32_t, uint32_t>> lowerLevels;
};

// A level's side is max(1, floor(side / 2)), down to 1 x 1.
TEST(MipChain, HasEveryLevelDownToOneTexel) {
  const SizeCase cases[] = {
      {1, 1, {}},
      {2, 2, {{1, 1}}},
      {8, 1, {{4, 1}, {2, 1}, {1, 1}}},
      {1, 7, {{1, 3}, {1, 1}}},
      {5, 3, {{2, 1}, {1, 1}}},
      {960, 720, {{480, 360}, {240, 180}, {120, 90}, {60, 45}, {30, 22}, {15, 11}, {7, 5}, {3, 2}, {1, 1}}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Image image{c.width, c.height, std::vector<uint8_t>(size_t{c.width} * c.height * 4, 255)};
    const MipChain chain = BuildLowerMipLevels(image, Filtering::kStoredValues);
    EXPECT_EQ(MipLevelCount(c.width, c.height), c.lowerLevels.size() + 1);
    ASSERT_EQ(chain.levels.size(), c.lowerLevels.size());
    size_t offset = 0;
    for (size_t level = 0; level < chain.levels.size(); ++level) {
      EXPECT_EQ(chain.levels[level].width, c.lowerLevels[level].first) << "level " << level + 1;
      EXPECT_EQ(chain.levels[level].height, c.lowerLevels[level].second) << "level " << level + 1;
      EXPECT_EQ(chain.levels[level].offset, offset) << "level " << level + 1;
      offset += size_t{c.lowerLevels[level].first} * c.lowerLevels[level].second * 4;
    }
    EXPECT_EQ(chain.rgba.size(), offset);
  }
}

// An opaque grey picture of `values`, one row after another.
Image Greys(uint32_t width, uint32_t height, const std::vector<uint8_t>& values) {
  Image image{width, height, {}};
  for (const uint8_t value : values) image.rgba.insert(image.rgba.end(), {value, value, value, 255});
  return image;
}

std::vector<int> GreysOfLevel(const MipChain& chain, size_t level) {
  std::vector<int> greys;
  const MipChain::Level& made = chain.levels[level];
  for (size_t texel = 0; texel < size_t{made.width} * made.height; ++texel) {
    const uint8_t* rgba = &chain.rgba[made.offset + texel * 4];
    EXPECT_TRUE(rgba[0] == rgba[1] && rgba[1] == rgba[2]) << "texel " << texel << " is not grey";
    EXPECT_EQ(rgba[3], 255) << "texel " << texel << " is not opaque";
    greys.push_back(rgba[0]);
  }
  return greys;
}

struct AverageCase {
  const char* what;
  uint32_t width, height;
  std::vector<uint8_t> values;
  std::vector<std::vector<int>> lowerLevels;  // the greys of levels 1, 2, ...
};

void PrintTo(const AverageCase& c, std::ostream* out) { *out << c.what; }

class StoredValueAverages : public testing::TestWithParam<AverageCase> {};

TEST_P(StoredValueAverages, AreExactAreaAveragesRoundedOnce) {
  const AverageCase& c = GetParam();
  const MipChain chain = BuildLowerMipLevels(Greys(c.width, c.height, c.values), Filtering::kStoredValues);
  ASSERT_EQ(chain.levels.size(), c.lowerLevels.size());
  for (size_t level = 0; level < c.lowerLevels.size(); ++level) {
    EXPECT_EQ(GreysOfLevel(chain, level), c.lowerLevels[level]) << "level " << level + 1;
  }
}

const AverageCase kAverageCases[] = {
    {"a 2x2 mean", 2, 2, {0, 1, 2, 4}, {{2}}},  // 1.75
    // Level 1 holds 0.75 (rounded to 1) and 0, level 2 three quarters of
    // 0.5625 (rounded to 1) and a 0: level 3 is their exact mean, 0.42, so 0,
    // where an average of the rounded level 2 would make 0.75, so 1.
    {"one rounding per level",
     8,
     8,
     {1, 1, 1, 1, 1, 1, 1, 1,  //
      1, 0, 1, 0, 1, 0, 1, 0,  //
      1, 1, 0, 0, 1, 1, 0, 0,  //
      1, 0, 0, 0, 1, 0, 0, 0,  //
      1, 1, 1, 1, 0, 0, 0, 0,  //
      1, 0, 1, 0, 0, 0, 0, 0,  //
      1, 1, 0, 0, 0, 0, 0, 0,  //
      1, 0, 0, 0, 0, 0, 0, 0},
     {{1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0}, {1, 1, 1, 0}, {0}}},
    // Five texels into two: weights (2, 2, 1) / 5 and (1, 2, 2) / 5, the
    // middle texel shared, none dropped.
    {"an odd row", 5, 1, {0, 0, 0, 0, 250}, {{0, 100}, {50}}},
    {"an odd column", 1, 5, {250, 0, 0, 0, 0}, {{100, 0}, {50}}},
    {"three into one", 3, 1, {0, 30, 90}, {{40}}},
    // 3x3: each axis (1, 1, 1) / 3, the area average of all nine.
    {"odd both ways", 3, 3, {9, 0, 0, 0, 0, 0, 0, 0, 0}, {{1}}},
};

INSTANTIATE_TEST_SUITE_P(MipChain, StoredValueAverages, testing::ValuesIn(kAverageCases));

// The chain as the definition above BuildLowerMipLevels gives it, one texel
// and one tap at a time in plain float arithmetic: for each texel below, the
// sum over the rows of its taps, then their columns, of (row weight x column
// weight) x the texel above, starting from 0.
std::vector<uint8_t> PlainChain(const Image& image, Filtering filtering) {
  struct Texel {
    float c[4];
  };
  const auto colourOf = [&](uint8_t v) { return filtering == Filtering::kLinearLight ? SrgbToLinear(v) : v / 255.0f; };
  const auto toByte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  struct Taps {
    uint32_t first, count;
    float w[3];
  };
  const auto taps = [](uint32_t size, uint32_t i) {
    if (size == 1) return Taps{0, 1, {1.0f, 0.0f, 0.0f}};
    if (size % 2 == 0) return Taps{2 * i, 2, {0.5f, 0.5f, 0.0f}};
    const float m = static_cast<float>(size / 2), n = static_cast<float>(size), x = static_cast<float>(i);
    return Taps{2 * i, 3, {(m - x) / n, m / n, (x + 1.0f) / n}};
  };
  uint32_t width = image.width, height = image.height;
  std::vector<Texel> above(size_t{width} * height);
  for (size_t t = 0; t < above.size(); ++t) {
    const uint8_t* p = &image.rgba[t * 4];
    const float alpha = p[3] / 255.0f;
    above[t] = {{colourOf(p[0]) * alpha, colourOf(p[1]) * alpha, colourOf(p[2]) * alpha, alpha}};
  }
  std::vector<uint8_t> bytes;
  while (width > 1 || height > 1) {
    const uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
    std::vector<Texel> below(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const Taps row = taps(height, y), column = taps(width, x);
        Texel sum = {};
        for (uint32_t j = 0; j < row.count; ++j) {
          for (uint32_t i = 0; i < column.count; ++i) {
            const float weight = row.w[j] * column.w[i];
            const Texel& t = above[size_t{row.first + j} * width + column.first + i];
            for (int c = 0; c < 4; ++c) sum.c[c] += weight * t.c[c];
          }
        }
        below[size_t{y} * w + x] = sum;
        for (int c = 0; c < 3; ++c) {
          bytes.push_back(filtering == Filtering::kLinearLight ? LinearToSrgb(sum.c[c]) : toByte(sum.c[c]));
        }
        bytes.push_back(toByte(sum.c[3]));
      }
    }
    above = std::move(below);
    width = w;
    height = h;
  }
  return bytes;
}

// Random texels, a third of them opaque, some fully transparent.
Image RandomImage(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Image image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
  for (size_t t = 0; t < size_t{width} * height; ++t) {
    for (int c = 0; c < 3; ++c) image.rgba[t * 4 + c] = static_cast<uint8_t>(random());
    const uint32_t kind = random() % 3;
    image.rgba[t * 4 + 3] = kind == 0 ? 255 : static_cast<uint8_t>(random());
  }
  return image;
}

// The first index where two chains differ, or their common size.
size_t FirstDifference(const std::vector<uint8_t>& made, const std::vector<uint8_t>& expected) {
  return static_cast<size_t>(std::mismatch(made.begin(), made.end(), expected.begin(), expected.end()).first -
                             made.begin());
}

// Small sizes are made on one thread, those from 600 x 601 on (a level 1 of
// 300 x 300 and of 515 x 257 texels) in bands, on one thread and on several;
// odd sides on either axis, and chains of one, two and three levels.
TEST(MipChain, IsThePlainSumOverTapsTexelForTexel) {
  const std::pair<uint32_t, uint32_t> sizes[] = {{1, 9}, {7, 1}, {2, 2}, {4, 4}, {5, 8}, {6, 10}, {33, 17}, {2, 300}, {601, 2}, {258, 259}, {600, 601}, {1031, 515}};
  for (const auto& [width, height] : sizes) {
    for (const Filtering filtering : {Filtering::kLinearLight, Filtering::kStoredValues}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) +
                   (filtering == Filtering::kLinearLight ? " light" : " stored values"));
      const Image image = RandomImage(width, height, width * 7919 + height);
      const std::vector<uint8_t> expected = PlainChain(image, filtering);
      for (const uint32_t threads : {1u, 3u, 8u}) {
        const std::vector<uint8_t> made = BuildLowerMipLevels(image, filtering, threads).rgba;
        ASSERT_EQ(made.size(), expected.size());
        EXPECT_EQ(FirstDifference(made, expected), made.size()) << "the first byte that differs, " << threads << " threads";
      }
    }
  }
}

// Black and white texels average to half their light, which sRGB encodes as
// 188, not to the half-way stored value 128.
TEST(MipChain, AveragesLightUnlessAskedForStoredValues) {
  const Image checker = Greys(2, 2, {0, 255, 255, 0});
  EXPECT_EQ(GreysOfLevel(BuildLowerMipLevels(checker, Filtering::kLinearLight), 0), std::vector<int>{188});
  EXPECT_EQ(GreysOfLevel(BuildLowerMipLevels(checker, Filtering::kStoredValues), 0), std::vector<int>{128});
}

// An opaque white texel beside a fully transparent red one: the red weighs
// nothing, so the average is white at half coverage, premultiplied.
TEST(MipChain, WeighsColourByCoverage) {
  const Image image{2, 1, {255, 255, 255, 255, 255, 0, 0, 0}};
  const std::vector<uint8_t> linear = BuildLowerMipLevels(image, Filtering::kLinearLight).rgba;
  EXPECT_EQ(linear, (std::vector<uint8_t>{188, 188, 188, 128}));
  const std::vector<uint8_t> stored = BuildLowerMipLevels(image, Filtering::kStoredValues).rgba;
  EXPECT_EQ(stored, (std::vector<uint8_t>{128, 128, 128, 128}));
}

TEST(PremultiplyAlpha, ScalesLightOrStoredValuesByAlpha) {
  const std::vector<uint8_t> pixels = {0, 255, 0, 128, 255, 0, 0, 0, 10, 100, 200, 255};
  Image linear{3, 1, pixels};
  PremultiplyAlpha(linear, Filtering::kLinearLight);
  // Half the light of full green is encoded as 188; opaque pixels keep their values.
  EXPECT_EQ(linear.rgba, (std::vector<uint8_t>{0, 188, 0, 128, 0, 0, 0, 0, 10, 100, 200, 255}));
  Image stored{3, 1, pixels};
  PremultiplyAlpha(stored, Filtering::kStoredValues);
  EXPECT_EQ(stored.rgba, (std::vector<uint8_t>{0, 128, 0, 128, 0, 0, 0, 0, 10, 100, 200, 255}));
}

}  // namespace
}  // namespace vistrel_view
