/*
 * Converts between doubles and packed floats with a 5-bit exponent, and gives the rounding and
 * spacing needed to compare such values.
 */
#include "SmallFloat.h"

#include <cmath>

namespace vistrel_selftest {
namespace {

constexpr int kExponentBias = 15;

}  // namespace

double DecodeSmallFloat(uint32_t bits, int mantissaBits, bool hasSign) {
  const uint32_t mantissa = bits & ((1u << mantissaBits) - 1);
  const uint32_t exponent = bits >> mantissaBits & 0x1F;
  const double sign = hasSign && (bits >> (mantissaBits + 5) & 1) ? -1.0 : 1.0;
  if (exponent == 0x1F) return mantissa ? NAN : sign * INFINITY;
  // Exponent 0 has no implied leading 1, so the smallest half above zero is 1 * 2^-24.
  if (exponent == 0) return sign * std::ldexp(mantissa, 1 - kExponentBias - mantissaBits);
  return sign * std::ldexp((1u << mantissaBits) + mantissa, static_cast<int>(exponent) - kExponentBias - mantissaBits);
}

uint32_t EncodeSmallFloat(double value, int mantissaBits, bool hasSign) {
  const uint32_t sign = hasSign && value < 0 ? 1u << (mantissaBits + 5) : 0u;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  // Doubling the fraction and taking off 1 leaves the bits after the leading 1. As a half, 2.5 is
  // 0.625 * 2^2: mantissa 256, biased exponent 16, bits 0x4100.
  const auto mantissa = static_cast<uint32_t>(std::ldexp(fraction * 2.0 - 1.0, mantissaBits));
  const auto biased = static_cast<uint32_t>(exponent - 1 + kExponentBias);
  return sign | biased << mantissaBits | mantissa;
}

double RoundToMantissa(double value, int mantissaBits) {
  if (value == 0.0 || !std::isfinite(value)) return value;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  // Scaling puts the kept bits, leading 1 included, before the point, where nearbyint rounds off
  // the rest.
  return std::ldexp(std::nearbyint(std::ldexp(fraction, mantissaBits + 1)), exponent - mantissaBits - 1);
}

double UnitInLastPlace(double value, int mantissaBits) {
  // Zero takes the spacing of the smallest numbers: 2^-24 for 10 bits.
  if (value == 0.0) return std::ldexp(1.0, -14 - mantissaBits);
  int exponent = 0;
  std::frexp(value, &exponent);
  return std::ldexp(1.0, exponent - 1 - mantissaBits);
}

}  // namespace vistrel_selftest
