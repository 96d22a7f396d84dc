/*
 * Describes the pixel formats of sources and targets and converts between their stored bytes and
 * numbers. For a source, MakeSourceTexels builds a pattern as bytes together with the values that
 * sampling them should give. For a target, DecodeRow turns stored bytes into numbers, and Matches
 * holds each against what IdealStored derives from the value drawn. Fixed-point channels are
 * compared as raw codes, 0 to 255 for 8 bits, and float channels as the values themselves.
 */
#include "TexelFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "SmallFloat.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

// Bits and mantissa bits are listed as red, green, blue, alpha whatever the order in memory, which
// DecodeRow undoes. Zero bits mark a channel that carries nothing: Matches accepts whatever it
// holds and Describe leaves it out.
const TargetFormat kTargetFormats[] = {
    {DXGI_FORMAT_R8G8B8A8_UNORM, "r8g8b8a8-unorm", Encoding::kUnorm, {8, 8, 8, 8}, {}, 4},
    {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, "r8g8b8a8-unorm-srgb", Encoding::kSrgb, {8, 8, 8, 8}, {}, 4},
    {DXGI_FORMAT_B8G8R8A8_UNORM, "b8g8r8a8-unorm", Encoding::kUnorm, {8, 8, 8, 8}, {}, 4},
    {DXGI_FORMAT_B8G8R8X8_UNORM, "b8g8r8x8-unorm", Encoding::kUnorm, {8, 8, 8, 0}, {}, 4},
    {DXGI_FORMAT_R10G10B10A2_UNORM, "r10g10b10a2-unorm", Encoding::kUnorm, {10, 10, 10, 2}, {}, 4},
    {DXGI_FORMAT_R11G11B10_FLOAT, "r11g11b10-float", Encoding::kFloat, {11, 11, 10, 0}, {6, 6, 5, 0}, 4},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, "r16g16b16a16-float", Encoding::kFloat, {16, 16, 16, 16}, {10, 10, 10, 10}, 8},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, "r32g32b32a32-float", Encoding::kFloat, {32, 32, 32, 32}, {23, 23, 23, 23}, 16},
};

// Straight near black and a power curve above: 0.5 gives about 0.735, or 187.5 on a scale of 255.
double EncodeSrgb(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

double DecodeSrgb(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The argument order turns NaN into 0, since std::max returns its first argument when the
// comparison is false.
double Clamp01(double value) { return std::min(1.0, std::max(0.0, value)); }

uint32_t Word(const uint8_t* bytes) {
  uint32_t word;
  // Copying avoids an unaligned read. Windows is little-endian, so the first byte lands in the
  // lowest bits.
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void Append(std::vector<uint8_t>& bytes, const void* data, size_t size) {
  const auto* first = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), first, first + size);
}

// Block formats: each 4 x 4 block shows two of the eight colours whose
// channels are all 0 or 1 (which every decoder gives exactly: they are the
// ends of the range), in a checkerboard; alpha is 0 or 1 in 2 x 2 squares.
uint16_t Colour565(int k) {
  // Each bit of k turns one channel fully on: k = 5 gives 0xF800 + 0x001F = 0xF81F, red and blue.
  return static_cast<uint16_t>((k & 1) * 0xF800 + (k >> 1 & 1) * 0x07E0 + (k >> 2 & 1) * 0x001F);
}
// Must use the same bits of k as Colour565, or the expected values would not fit the bytes.
Value ColourValue(int k, double alpha) { return {{double(k & 1), double(k >> 1 & 1), double(k >> 2 & 1), alpha}}; }

SourceTexels MakeBlockTexels(DXGI_FORMAT format, uint32_t width, uint32_t height) {
  if (width % 4 || height % 4) throw std::logic_error("block-compressed sizes are multiples of 4");
  const bool explicitAlpha = format == DXGI_FORMAT_BC2_UNORM;
  const bool interpolatedAlpha = format == DXGI_FORMAT_BC3_UNORM;
  const uint32_t blockBytes = explicitAlpha || interpolatedAlpha ? 16 : 8;
  SourceTexels texels;
  // The pitch covers a row of blocks, not of pixels: a width of 16 in BC1 gives 4 * 8 = 32 bytes.
  texels.rowPitch = width / 4 * blockBytes;
  texels.values.resize(static_cast<size_t>(width) * height);
  for (uint32_t by = 0; by < height / 4; ++by) {
    for (uint32_t bx = 0; bx < width / 4; ++bx) {
      // A step of 5 modulo 8 cannot return to the same colour, so the two ends differ. Block (1,
      // 1) starts with 4 and 1, blue 0x001F and red 0xF800, and the swap below puts red first.
      int first = static_cast<int>((bx + 3 * by) % 8);
      int second = (first + 5) % 8;
      // BC1 draws four colours only while the first end is the greater.
      if (Colour565(first) < Colour565(second)) std::swap(first, second);
      uint64_t alphaBits = 0;
      uint32_t colourIndices = 0;
      for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
          const uint32_t texel = 4 * y + x;
          const uint32_t colourIndex = (x + y) % 2;
          const bool opaque = !(explicitAlpha || interpolatedAlpha) || (x / 2 + y / 2) % 2 == 0;
          // Texel 0 takes the lowest bits, with 2 bits each for colour, 4 for BC2 alpha and 3 for
          // BC3 alpha. Texel 5, at x = 1, y = 1, has its colour index at bit 10.
          colourIndices |= colourIndex << (2 * texel);
          if (explicitAlpha && opaque) alphaBits |= uint64_t{0xF} << (4 * texel);
          if (interpolatedAlpha && !opaque) alphaBits |= uint64_t{1} << (3 * texel);  // index 1: the second end, 0
          // The values run row by row across the whole image while the bytes run block by block,
          // so the place is computed here instead of appended to.
          texels.values[static_cast<size_t>(4 * by + y) * width + 4 * bx + x] =
              ColourValue(colourIndex ? second : first, opaque ? 1.0 : 0.0);
        }
      }
      if (explicitAlpha) Append(texels.bytes, &alphaBits, 8);
      if (interpolatedAlpha) {
        const uint8_t ends[2] = {255, 0};  // the first end the greater: eight steps, index 0 and 1 the ends
        Append(texels.bytes, ends, 2);
        // Sixteen 3-bit indices fill 48 bits, the lower six bytes of the word.
        Append(texels.bytes, &alphaBits, 6);
      }
      const uint16_t colours[2] = {Colour565(first), Colour565(second)};
      Append(texels.bytes, colours, 4);
      Append(texels.bytes, &colourIndices, 4);
    }
  }
  return texels;
}

}  // namespace

// Null for a format outside the table, such as the block formats, which serve only as sources. The
// pointer refers to the static table and stays valid.
const TargetFormat* FindTargetFormat(DXGI_FORMAT format) {
  for (const TargetFormat& entry : kTargetFormats) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

// Appends to the values already there, so successive rows build up a whole image. Fixed-point
// channels stay whole codes, not scaled to 0 to 1, so that Matches can compare them exactly.
void DecodeRow(const TargetFormat& format, const uint8_t* row, uint32_t width, std::vector<Value>& values) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint8_t* texel = row + static_cast<size_t>(x) * format.bytes;
    Value value = {{0, 0, 0, 0}};
    switch (format.format) {
      case DXGI_FORMAT_B8G8R8A8_UNORM:
      case DXGI_FORMAT_B8G8R8X8_UNORM:
        value = {{double(texel[2]), double(texel[1]), double(texel[0]), double(texel[3])}};
        break;
      case DXGI_FORMAT_R10G10B10A2_UNORM: {
        const uint32_t w = Word(texel);
        value = {{double(w & 0x3FF), double(w >> 10 & 0x3FF), double(w >> 20 & 0x3FF), double(w >> 30)}};
        break;
      }
      case DXGI_FORMAT_R11G11B10_FLOAT: {
        const uint32_t w = Word(texel);
        value = {{DecodeSmallFloat(w & 0x7FF, 6, false), DecodeSmallFloat(w >> 11 & 0x7FF, 6, false),
                  DecodeSmallFloat(w >> 22, 5, false), 0}};
        break;
      }
      case DXGI_FORMAT_R16G16B16A16_FLOAT:
        for (int c = 0; c < 4; ++c)
          value.c[c] = DecodeSmallFloat(uint32_t{texel[2 * c]} | texel[2 * c + 1] << 8, 10, true);
        break;
      case DXGI_FORMAT_R32G32B32A32_FLOAT:
        for (int c = 0; c < 4; ++c) {
          float f;
          std::memcpy(&f, texel + 4 * c, sizeof f);
          value.c[c] = f;
        }
        break;
      default:  // R8G8B8A8, either encoding
        value = {{double(texel[0]), double(texel[1]), double(texel[2]), double(texel[3])}};
        break;
    }
    values.push_back(value);
  }
}

// Gives the stored number before rounding: 0.5 in an 8-bit UNORM channel is 127.5. Fixed-point
// input is clamped to 0 to 1 first, and the alpha of an sRGB format is stored without the curve.
double IdealStored(const TargetFormat& format, int channel, double value) {
  const double top = std::ldexp(1.0, format.bits[channel]) - 1.0;
  switch (format.encoding) {
    case Encoding::kSrgb:
      if (channel < 3) return EncodeSrgb(Clamp01(value)) * top;
      return Clamp01(value) * top;
    case Encoding::kUnorm: return Clamp01(value) * top;
    case Encoding::kFloat:
      // The 11- and 10-bit floats have no sign.
      return format.bits[channel] < 16 ? std::max(0.0, value) : value;
  }
  return value;
}

bool Matches(const TargetFormat& format, int channel, double value, double stored) {
  if (format.bits[channel] == 0) return true;
  const double ideal = IdealStored(format, channel, value);
  if (format.encoding != Encoding::kFloat) {
    // A whole ideal must be hit exactly, while one in between may go to either neighbour: 127.5
    // accepts 127 and 128.
    if (ideal == std::floor(ideal)) return stored == ideal;
    return stored == std::floor(ideal) || stored == std::ceil(ideal);
  }
  const int mantissa = format.mantissa[channel];
  // A value that the format holds exactly must come back unchanged. Others may be off by two units
  // in the last place: for 0.1 as a half, 2 * 2^-14.
  if (RoundToMantissa(ideal, mantissa) == ideal) return stored == ideal;
  return std::fabs(stored - ideal) <= 2 * UnitInLastPlace(ideal, mantissa);
}

std::string Describe(const TargetFormat& format, const Value& stored) {
  std::string text = "(";
  for (int c = 0; c < 4; ++c) {
    if (format.bits[c] == 0) continue;
    // A length above 1 means a channel already follows the bracket, so skipped channels leave no
    // stray comma.
    if (text.size() > 1) text += ", ";
    const double v = stored.c[c];
    if (format.encoding == Encoding::kFloat) {
      // Nine significant digits are enough to tell apart two different 32-bit floats.
      text += Format("%.9g", v);
    } else if (v == std::floor(v)) {
      text += Format("%.0f", v);
    } else {
      text += Format("%.2f", v);
    }
  }
  return text + ")";
}

SourceTexels MakeSourceTexels(DXGI_FORMAT format, uint32_t width, uint32_t height) {
  if (format == DXGI_FORMAT_BC1_UNORM || format == DXGI_FORMAT_BC2_UNORM || format == DXGI_FORMAT_BC3_UNORM) {
    return MakeBlockTexels(format, width, height);
  }
  SourceTexels texels;
  for (uint32_t j = 0; j < height; ++j) {
    for (uint32_t i = 0; i < width; ++i) {
      // Outside the block formats, red follows the column and green the row, each with eight
      // different values, so an image shifted by fewer than 8 pixels or flipped does not match.
      const uint32_t column = i % 8, row = j % 8, diagonal = (i + j) % 8;
      Value value = {{0, 0, 0, 1}};
      switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_B8G8R8A8_UNORM: {
          // All of these fit a byte: red and green end at 16 + 32 * 7 = 240, blue at 40 + 25 * 7 =
          // 215, and alpha is 255, 223 or 191.
          const uint8_t r = static_cast<uint8_t>(16 + 32 * column), g = static_cast<uint8_t>(16 + 32 * row);
          const uint8_t b = static_cast<uint8_t>(40 + 25 * diagonal),
                        a = static_cast<uint8_t>(255 - 32 * ((i + j) % 3));
          const bool bgra = format == DXGI_FORMAT_B8G8R8A8_UNORM;
          const uint8_t bytes[4] = {bgra ? b : r, g, bgra ? r : b, a};
          Append(texels.bytes, bytes, 4);
          value = {{r / 255.0, g / 255.0, b / 255.0, a / 255.0}};
          if (format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB) {
            // Sampling an sRGB texture yields linear colour, so the expected values are decoded
            // too; alpha is linear already.
            for (int c = 0; c < 3; ++c) value.c[c] = DecodeSrgb(value.c[c]);
          }
          break;
        }
        case DXGI_FORMAT_R10G10B10A2_UNORM: {
          // Each colour stays within 10 bits, from 40 to 936 and from 160 to 1000, so the fields
          // do not overlap when joined.
          const uint32_t r = 40 + 128 * column, g = 40 + 128 * row, b = 1000 - 120 * diagonal, a = 3 - (i + j) % 2;
          const uint32_t word = r | g << 10 | b << 20 | a << 30;
          Append(texels.bytes, &word, 4);
          value = {{r / 1023.0, g / 1023.0, b / 1023.0, a / 3.0}};
          break;
        }
        case DXGI_FORMAT_R16G16B16A16_FLOAT: {
          // EncodeSmallFloat needs normal numbers that a half holds exactly. These are multiples
          // of 0.25 with few significant bits, and red steps from -0.25 to 1 without touching
          // zero.
          value = {{-1.5 + 1.25 * column, 0.5 + 2.0 * row, 100.0 + 0.5 * diagonal, 1.0 + 0.5 * ((i + j) % 3)}};
          for (const double c : value.c) {
            const auto half = static_cast<uint16_t>(EncodeSmallFloat(c, 10, true));
            Append(texels.bytes, &half, 2);
          }
          break;
        }
        case DXGI_FORMAT_R32G32B32A32_FLOAT: {
          const float c[4] = {static_cast<float>(-3.3 + 1.7 * column), static_cast<float>(1e4 * (row + 1) + 0.5),
                              static_cast<float>(0.0025 * (diagonal + 1)),
                              static_cast<float>(1.0 + 0.125 * ((i + j) % 5))};
          Append(texels.bytes, c, sizeof c);
          // Taken from the floats, not from the formulas: -3.3 has no exact float, and the texture
          // holds the rounded one.
          value = {{c[0], c[1], c[2], c[3]}};
          break;
        }
        case DXGI_FORMAT_R11G11B10_FLOAT: {
          // Positive, because the format has no sign, and short enough for 6 and 5 bits of
          // mantissa. Alpha is 1, which is what sampling gives for a format without it.
          value = {{0.5 + 1.5 * column, 0.25 + 1.25 * row, 1.0 + 0.5 * diagonal, 1.0}};
          const uint32_t word = EncodeSmallFloat(value.c[0], 6, false) | EncodeSmallFloat(value.c[1], 6, false) << 11 |
                                EncodeSmallFloat(value.c[2], 5, false) << 22;
          Append(texels.bytes, &word, 4);
          break;
        }
        default: throw std::logic_error("no source pattern for this format");
      }
      texels.values.push_back(value);
    }
  }
  // Rows are packed without padding: 16 x 8 pixels of 4 bytes give 512 / 8 = 64. The height must
  // not be zero.
  texels.rowPitch = static_cast<uint32_t>(texels.bytes.size() / height);
  return texels;
}

}  // namespace vistrel_selftest
