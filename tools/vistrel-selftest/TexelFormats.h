// The texel formats the checks draw from and into: how a source texel's bytes
// are made from the value the pixel shader is to read, how a target's bytes
// read back, and whether what a target holds is the value the shader wrote.
//
// A target's values read back as stored: codes (0 to 2^n - 1) for UNORM and
// sRGB formats, numbers for float formats. What the shader wrote matches
// exactly where the target can hold it exactly: a whole code, a float the
// format represents. Elsewhere drivers round differently (an sRGB decode, a
// UNORM value as a float), so a UNORM or sRGB target may hold either of the
// two codes nearest the ideal, and a float target a value within two units
// in its last place; a wrong conversion, a lost channel or a clamp is off by
// far more.
#pragma once

#include <dxgiformat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel_selftest {

struct Value {
  double c[4];  // red, green, blue, alpha
};

enum class Encoding { kUnorm, kSrgb, kFloat };

struct TargetFormat {
  DXGI_FORMAT format;
  const char* name;  // as in check names: "r8g8b8a8-unorm"
  Encoding encoding;
  int bits[4];      // a channel's bits; 0 where the format has no such channel
  int mantissa[4];  // float formats: a channel's mantissa bits
  unsigned bytes;   // per texel
};

// The formats a check may render into; null for any other.
const TargetFormat* FindTargetFormat(DXGI_FORMAT format);

// One row of a read-back target, decoded.
void DecodeRow(const TargetFormat& format, const uint8_t* row, uint32_t width, std::vector<Value>& values);

// What `format` stores for the shader's `value` in `channel` (the ideal,
// before rounding), and whether `stored` is near enough to it.
double IdealStored(const TargetFormat& format, int channel, double value);
bool Matches(const TargetFormat& format, int channel, double value, double stored);

// "(16, 48, 255, 255)" in the target's own terms, missing channels left out.
std::string Describe(const TargetFormat& format, const Value& stored);

// A source texture's initial data and what the shader reads from each texel.
struct SourceTexels {
  std::vector<uint8_t> bytes;
  uint32_t rowPitch = 0;      // bytes per row of texels, or of 4 x 4 blocks
  std::vector<Value> values;  // row by row from the top
};

// A pattern of `width` x `height` texels of `format` (block formats: both
// multiples of 4) in which neighbouring texels differ, with values that the
// format holds exactly. Formats: R8G8B8A8_UNORM(_SRGB), B8G8R8A8_UNORM,
// R10G10B10A2_UNORM, R16G16B16A16_FLOAT, R32G32B32A32_FLOAT,
// R11G11B10_FLOAT (HDR values beyond 0 to 1) and BC1, BC2, BC3_UNORM.
SourceTexels MakeSourceTexels(DXGI_FORMAT format, uint32_t width, uint32_t height);

}  // namespace vistrel_selftest
