#include "SrgbConversion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vistrel_view {
namespace {

double DecodeExactly(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The encoding is monotonic, so the nearest code of a light value is the
// number of halfway points between codes at or below it. A table over light
// in equal steps gives a start no higher than that, and as its steps are
// finer than the closest halfway points, a step or two finds it.
constexpr int kSteps = 4096;

struct Tables {
  std::array<float, 256> linear;
  std::array<float, 255> halfways;  // halfways[c]: the light between codes c and c + 1
  std::array<uint8_t, kSteps> start;

  Tables() {
    for (int code = 0; code < 256; ++code) linear[code] = static_cast<float>(DecodeExactly(code / 255.0));
    for (int code = 0; code < 255; ++code) halfways[code] = static_cast<float>(DecodeExactly((code + 0.5) / 255.0));
    for (int step = 0; step < kSteps; ++step) {
      // Below the step's lower end, so that rounding of the index never starts too high.
      const float below = (step - 1) / static_cast<float>(kSteps);
      start[step] = static_cast<uint8_t>(std::lower_bound(halfways.begin(), halfways.end(), below) - halfways.begin());
    }
  }
};

const Tables& ConversionTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

float SrgbToLinear(uint8_t encoded) { return ConversionTables().linear[encoded]; }

uint8_t LinearToSrgb(float linear) {
  const Tables& tables = ConversionTables();
  linear = std::clamp(linear, 0.0f, 1.0f);
  const int step = std::min(static_cast<int>(linear * kSteps), kSteps - 1);
  int code = tables.start[step];
  // A value exactly on a halfway point rounds up, as round-half-up of the encoding does.
  while (code < 255 && linear >= tables.halfways[code]) ++code;
  return static_cast<uint8_t>(code);
}

}  // namespace vistrel_view
