#include "TestImages.h"

#include <algorithm>
#include <cmath>

namespace vistrel_test {
namespace {

constexpr double kPi = 3.14159265358979323846;


// Linear light.
struct Colour {
  double r, g, b;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour Scale(const Colour& c, double s) { return {c.r * s, c.g * s, c.b * s}; }

double SmoothStep(double from, double to, double x) {
  const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// A number in [0, 1) for each lattice point and seed.
double Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 13)) * 0xC2B2AE35u;
  h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
  h = (h ^ (h >> 15)) * 0x165667B1u;
  h ^= h >> 16;
  return h / 4294967296.0;
}

// The largest whole number not above x, for |x| < 2^31; inline, as the C
// runtime's floor is slow under Wine and this runs millions of times.
int32_t Floor(double x) {
  const auto whole = static_cast<int32_t>(x);
  return whole > x ? whole - 1 : whole;
}

// Value noise in [0, 1], smooth between lattice points.
double Noise(double x, double y, uint32_t seed) {
  const int32_t ix = Floor(x);
  const int32_t iy = Floor(y);
  const double fx = ix;
  const double fy = iy;
  const double tx = SmoothStep(0.0, 1.0, x - fx);
  const double ty = SmoothStep(0.0, 1.0, y - fy);
  const double top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * tx;
  const double bottom = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * tx;
  return top + (bottom - top) * ty;
}

// Octaves of noise, each twice the frequency and half the amplitude of the
// last: the 1/f spectrum of natural scenes. In [0, 1].
double Fractal(double x, double y, int octaves, uint32_t seed) {
  double sum = 0.0;
  double amplitude = 0.5;
  double total = 0.0;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += amplitude * Noise(x, y, seed + static_cast<uint32_t>(octave));
    total += amplitude;
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / total;
}

// Everything above the lake's shore, in units of the picture's height.
class Scenery {
 public:
  explicit Scenery(double aspect) : aspect_(aspect) {}

  static constexpr double kShore = 0.56;

  Colour At(double u, double v) const {
    Colour colour = Sky(u, v);
    const double range = Fractal(u * 2.5, 0.0, 8, 11);
    const double mountainTop = 0.42 - 0.34 * range * range;
    if (v > mountainTop) colour = Mountain(u, v, mountainTop);
    const double forestTop = 0.47 + 0.04 * Fractal(u * 5.0, 7.0, 4, 12);
    if (v > forestTop - 0.06) colour = Forest(u, v, forestTop, colour);
    return colour;
  }

  Colour Sky(double u, double v) const {
    const Colour zenith = {0.02, 0.07, 0.32};
    const Colour horizon = {0.45, 0.55, 0.75};
    Colour sky = Mix(zenith, horizon, std::clamp(v / kShore, 0.0, 1.0));
    const double cloud = SmoothStep(0.52, 0.72, Fractal(u * 2.5, v * 7.0, 7, 21));
    const Colour white = Scale({0.9, 0.9, 0.92}, 0.75 + 0.25 * Fractal(u * 20.0, v * 40.0, 4, 22));
    sky = Mix(sky, white, cloud * 0.9);
    // The sun and its glow: the brightest light, against which darkening of
    // fine detail by filtering in encoded values shows most.
    const double dx = u - 0.72 * aspect_;
    const double dy = v - 0.22;
    const double distance2 = dx * dx + dy * dy;
    sky = Mix(sky, {1.0, 0.85, 0.6}, 0.6 * std::exp(-distance2 / 0.004));
    if (distance2 < 0.018 * 0.018) sky = {1.0, 0.97, 0.9};
    return sky;
  }

 private:
  static Colour Mountain(double u, double v, double top) {
    // Ridges: the noise folded at its middle gives sharp crests.
    const double ridges = 1.0 - std::abs(2.0 * Fractal(u * 30.0, v * 20.0, 6, 31) - 1.0);
    const double grit = Fractal(u * 200.0, v * 200.0, 3, 33);
    Colour rock = Scale({0.12, 0.11, 0.11}, 0.15 + 2.0 * ridges * ridges * ridges + 0.5 * grit);
    // Snow on the peaks, down to a ragged line, thinner on the steep ridges.
    const double snowLine = 0.32 + 0.04 * Fractal(u * 30.0, v * 30.0, 5, 32);
    if (v < snowLine && ridges > 0.25) rock = Scale({0.85, 0.87, 0.92}, 0.6 + 0.4 * ridges);
    // Haze: the farther (higher) the rock, the more it takes of the sky.
    return Mix(rock, {0.45, 0.55, 0.75}, 0.3 * std::max(0.0, 1.0 - (v - top) / 0.2));
  }

  // Conifers along the hill line, each a narrow triangle over a dark slope.
  static Colour Forest(double u, double v, double top, const Colour& behind) {
    const double spacing = 0.011;
    const double slot = std::floor(u / spacing);
    bool inTree = v > top;
    double shade = 0.0;
    for (int neighbour = -1; neighbour <= 1; ++neighbour) {
      const double index = slot + neighbour;
      const double centre = (index + 0.2 + 0.6 * Hash(static_cast<int32_t>(index), 0, 41)) * spacing;
      const double height = 0.02 + 0.045 * Hash(static_cast<int32_t>(index), 1, 41);
      const double treeTop = top - height;
      if (v < treeTop) continue;
      const double halfWidth = 0.45 * spacing * std::min(1.0, (v - treeTop) / height);
      const double offset = u - centre;
      if (std::abs(offset) < halfWidth) {
        inTree = true;
        shade = std::max(shade, 0.5 + 0.5 * offset / halfWidth);  // lit from the right
      }
    }
    if (!inTree) return behind;
    const double needles = Fractal(u * 300.0, v * 300.0, 3, 42);
    return Scale({0.03, 0.09, 0.03}, 0.4 + 0.8 * needles + 0.6 * shade);
  }

  double aspect_;
};

}  // namespace

// The nearest 8-bit sRGB encoding of `linear`: the number of codes whose
// halfway points to the next lie below it (no power function per pixel).
uint8_t EncodeSrgb(double linear) {
  static const std::vector<double> halfways = [] {
    std::vector<double> points;
    for (int code = 0; code < 255; ++code) {
      const double value = (code + 0.5) / 255.0;
      points.push_back(value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
    }
    return points;
  }();
  return static_cast<uint8_t>(std::upper_bound(halfways.begin(), halfways.end(), linear) - halfways.begin());
}

TestImage ZonePlate(uint32_t width, uint32_t height) {
  TestImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
  const double cornerDistance = std::hypot(width / 2.0, height / 2.0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double dx = x + 0.5 - width / 2.0;
      const double dy = y + 0.5 - height / 2.0;
      const double value = 0.5 + 0.5 * std::cos(kPi * (dx * dx + dy * dy) / (2.0 * cornerDistance));
      uint8_t* pixel = &image.rgba[(size_t{y} * width + x) * 4];
      pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(std::lround(value * 255.0));
      pixel[3] = 255;
    }
  }
  return image;
}

TestImage Landscape(uint32_t width, uint32_t height) {
  TestImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
  const Scenery scenery(static_cast<double>(width) / height);
  const double meadow = 0.8;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double u = (x + 0.5) / height;
      const double v = (y + 0.5) / height;
      Colour colour;
      if (v < Scenery::kShore) {
        colour = scenery.At(u, v);
      } else if (v < meadow) {
        // The lake mirrors the scenery, broken up by ripples, darker and bluer.
        const double ripple = 0.004 * std::sin(v * 900.0 + 12.0 * Fractal(u * 8.0, v * 40.0, 3, 51));
        const double mirrored = std::max(0.0, 2.0 * Scenery::kShore - v + ripple);
        colour = Mix(Scale(scenery.At(u, mirrored), 0.6), {0.02, 0.05, 0.1}, 0.25);
        // Glints of the sun on the water: single bright pixels, densest below it.
        const double fromSun = (u - 0.72 * width / height) / 0.12;
        const double sunColumn = std::exp(-fromSun * fromSun);
        if (Hash(x, y, 52) < 0.08 * sunColumn) colour = {1.0, 0.95, 0.85};
      } else {
        // Meadow: a textured ground with one-pixel blades of grass of random
        // height and brightness, and a few flowers.
        const double ground = Fractal(u * 40.0, v * 80.0, 5, 61);
        colour = Scale({0.05, 0.1, 0.02}, 0.5 + ground);
        const double bladeTop = meadow + 0.2 * Hash(x, 0, 62);
        if (v > bladeTop && Hash(x, 1, 62) < 0.6) {
          colour = Scale({0.18, 0.32, 0.06}, 0.4 + 1.2 * Hash(x, 2, 62));
        }
        const double flower = Hash(x / 3, y / 3, 63);
        if (flower > 0.996) colour = {0.9, 0.75, 0.05};
        if (flower < 0.002) colour = {0.8, 0.05, 0.08};
      }
      uint8_t* pixel = &image.rgba[(size_t{y} * width + x) * 4];
      pixel[0] = EncodeSrgb(colour.r);
      pixel[1] = EncodeSrgb(colour.g);
      pixel[2] = EncodeSrgb(colour.b);
      pixel[3] = 255;
    }
  }
  return image;
}

}  // namespace vistrel_test
