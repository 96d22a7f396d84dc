// Floats narrower than 32 bits, as texture formats store them: half
// precision (5-bit exponent, 10-bit mantissa, signed), and the unsigned
// 11- and 10-bit floats of R11G11B10_FLOAT (5-bit exponent, 6 or 5 bits of
// mantissa).
#pragma once

#include <cstdint>

namespace vistrel_selftest {

// The value of a float of `mantissaBits` with a 5-bit exponent, sign bit
// above them when `hasSign`.
double DecodeSmallFloat(uint32_t bits, int mantissaBits, bool hasSign);

// The bits of `value`, which must be a normal number that the format holds
// exactly (the patterns choose such values).
uint32_t EncodeSmallFloat(double value, int mantissaBits, bool hasSign);

// `value` rounded to `mantissaBits` of mantissa, and one unit in its last
// place, ignoring range (the values checked lie well within it).
double RoundToMantissa(double value, int mantissaBits);
double UnitInLastPlace(double value, int mantissaBits);

}  // namespace vistrel_selftest
