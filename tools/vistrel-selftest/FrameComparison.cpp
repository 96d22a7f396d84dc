/*
 * Compares a frame pixel by pixel with the texels the model allows there. TexelsAt gives the
 * candidate rows and columns, and a pixel passes when any pairing of them matches in the target's
 * format. Mismatches are all counted, but only the first is described.
 */
#include "FrameComparison.h"

#include "PixelModel.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

using vistrel_test::AxisTexels;
using vistrel_test::kBarTexel;

constexpr Value kOpaqueBlack = {{0.0, 0.0, 0.0, 1.0}};

// All four channels must match one candidate: red from one texel and green from another does not
// pass.
bool Holds(const TargetFormat& format, const Value& expected, const Value& stored) {
  for (int c = 0; c < 4; ++c) {
    if (!Matches(format, c, expected.c[c], stored.c[c])) return false;
  }
  return true;
}

// Used only for the failure message, to show the expected value as the format would store it.
Value Ideal(const TargetFormat& format, const Value& value) {
  Value ideal;
  for (int c = 0; c < 4; ++c) ideal.c[c] = IdealStored(format, c, value.c[c]);
  return ideal;
}

}  // namespace

// `stored` and `texels` must each hold width times height values of their own size. A frame of no
// pixels is Ok.
Verdict CompareFrame(const FrameUnderTest& frame, const ModelledImage& image) {
  size_t wrong = 0;
  std::string first;
  for (uint32_t y = 0; y < frame.size.height; ++y) {
    const AxisTexels rows = vistrel_test::TexelsAt(image.placement.y, image.size.height, y);
    for (uint32_t x = 0; x < frame.size.width; ++x) {
      const AxisTexels columns = vistrel_test::TexelsAt(image.placement.x, image.size.width, x);
      const Value& stored = frame.stored[static_cast<size_t>(y) * frame.size.width + x];
      bool held = false;
      Value expected = kOpaqueBlack;
      for (int j = 0; j < rows.count && !held; ++j) {
        for (int i = 0; i < columns.count && !held; ++i) {
          const int row = rows.texel[j], column = columns.texel[i];
          // A bar on either axis makes the pixel a bar; testing this first keeps kBarTexel out of
          // the index.
          const Value candidate = row == kBarTexel || column == kBarTexel
                                      ? kOpaqueBlack
                                      : image.texels[static_cast<size_t>(row) * image.size.width + column];
          // The message quotes the first pairing, even where others were allowed.
          if (i == 0 && j == 0) expected = candidate;
          held = Holds(frame.format, candidate, stored);
        }
      }
      if (held) continue;
      if (wrong++ == 0) {
        first = Format("pixel (%u, %u): expected %s, got %s", x, y,
                       Describe(frame.format, Ideal(frame.format, expected)).c_str(),
                       Describe(frame.format, stored).c_str());
      }
    }
  }
  if (wrong == 0) return Ok();
  const size_t total = static_cast<size_t>(frame.size.width) * frame.size.height;
  return Fail(Format("%llu of %llu pixels differ from the model, the first at %s",
                     static_cast<unsigned long long>(wrong), static_cast<unsigned long long>(total), first.c_str()));
}

}  // namespace vistrel_selftest
