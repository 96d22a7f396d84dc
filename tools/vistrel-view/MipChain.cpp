#include "MipChain.h"

#include <algorithm>
#include <cmath>

#include "Scene.h"

namespace vistrel_view {
namespace {

// A texel as the averages take it: colour premultiplied by alpha, then alpha,
// each in [0, 1] and unrounded.
struct Texel {
  float channels[4];
};

// 8-bit values as the averages take them, looked up rather than computed
// for each of the many texels of a large image.
struct ValueTables {
  float colour[256];  // light, or stored values over 255
  float alpha[256];

  explicit ValueTables(Filtering filtering) {
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<uint8_t>(value);
      colour[value] = filtering == Filtering::kLinearLight ? SrgbToLinear(byte) : value / 255.0f;
      alpha[value] = value / 255.0f;
    }
  }
};

Texel ReadTexel(const uint8_t* rgba, const ValueTables& tables) {
  const float alpha = tables.alpha[rgba[3]];
  return {{tables.colour[rgba[0]] * alpha, tables.colour[rgba[1]] * alpha, tables.colour[rgba[2]] * alpha, alpha}};
}

uint8_t RoundToByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

void WriteTexel(const Texel& texel, Filtering filtering, uint8_t* rgba) {
  for (int c = 0; c < 3; ++c) {
    const float value = texel.channels[c];
    rgba[c] = filtering == Filtering::kLinearLight ? LinearToSrgb(value) : RoundToByte(value);
  }
  rgba[3] = RoundToByte(texel.channels[3]);
}

// The texels of a level above that one texel of the level below averages,
// along one axis.
struct Taps {
  uint32_t first;
  uint32_t count;
  float weights[3];
};

Taps TapsFor(uint32_t sizeAbove, uint32_t index) {
  if (sizeAbove == 1) return {0, 1, {1.0f, 0.0f, 0.0f}};
  if (sizeAbove % 2 == 0) return {2 * index, 2, {0.5f, 0.5f, 0.0f}};
  const float m = static_cast<float>(sizeAbove / 2);
  const float n = static_cast<float>(sizeAbove);
  const float i = static_cast<float>(index);
  return {2 * index, 3, {(m - i) / n, m / n, (i + 1.0f) / n}};
}

// Writes the level below a width x height level into `below`, row by row.
// `below` may be the storage that `texelAbove` reads: each texel below is
// written at an index no later than any that it or a later one reads.
template <class TexelAbove>
void AverageLevel(uint32_t width, uint32_t height, TexelAbove texelAbove, Texel* below) {
  const uint32_t widthBelow = std::max(1u, width / 2);
  const uint32_t heightBelow = std::max(1u, height / 2);
  std::vector<Taps> columns(widthBelow);
  for (uint32_t x = 0; x < widthBelow; ++x) columns[x] = TapsFor(width, x);
  for (uint32_t y = 0; y < heightBelow; ++y) {
    const Taps row = TapsFor(height, y);
    for (uint32_t x = 0; x < widthBelow; ++x) {
      const Taps& column = columns[x];
      Texel sum = {};
      for (uint32_t j = 0; j < row.count; ++j) {
        for (uint32_t i = 0; i < column.count; ++i) {
          const float weight = row.weights[j] * column.weights[i];
          const Texel above = texelAbove(column.first + i, row.first + j);
          for (int c = 0; c < 4; ++c) sum.channels[c] += weight * above.channels[c];
        }
      }
      below[size_t{y} * widthBelow + x] = sum;
    }
  }
}

}  // namespace

uint32_t MipLevelCount(uint32_t width, uint32_t height) {
  uint32_t count = 1;
  for (uint32_t side = std::max(width, height); side > 1; side /= 2) ++count;
  return count;
}

MipChain BuildLowerMipLevels(const Image& image, Filtering filtering) {
  MipChain chain;
  uint32_t width = image.width;
  uint32_t height = image.height;
  size_t bytes = 0;
  for (uint32_t level = 1; level < MipLevelCount(image.width, image.height); ++level) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    chain.levels.push_back({width, height, bytes});
    bytes += size_t{width} * height * 4;
  }
  if (chain.levels.empty()) return chain;
  chain.rgba.resize(bytes);

  // The unrounded level last made, each level computed over the one above.
  const ValueTables tables(filtering);
  std::vector<Texel> unrounded(size_t{chain.levels[0].width} * chain.levels[0].height);
  uint32_t widthAbove = image.width;
  uint32_t heightAbove = image.height;
  for (size_t level = 0; level < chain.levels.size(); ++level) {
    if (level == 0) {
      AverageLevel(
          widthAbove, heightAbove,
          [&](uint32_t x, uint32_t y) { return ReadTexel(&image.rgba[(size_t{y} * image.width + x) * 4], tables); },
          unrounded.data());
    } else {
      AverageLevel(
          widthAbove, heightAbove, [&](uint32_t x, uint32_t y) { return unrounded[size_t{y} * widthAbove + x]; },
          unrounded.data());
    }
    const MipChain::Level& made = chain.levels[level];
    for (size_t texel = 0; texel < size_t{made.width} * made.height; ++texel) {
      WriteTexel(unrounded[texel], filtering, &chain.rgba[made.offset + texel * 4]);
    }
    widthAbove = made.width;
    heightAbove = made.height;
  }
  return chain;
}

void PremultiplyAlpha(Image& image, Filtering filtering) {
  const ValueTables tables(filtering);
  for (size_t pixel = 0; pixel < size_t{image.width} * image.height; ++pixel) {
    uint8_t* rgba = &image.rgba[pixel * 4];
    if (rgba[3] != 255) WriteTexel(ReadTexel(rgba, tables), filtering, rgba);
  }
}

}  // namespace vistrel_view
