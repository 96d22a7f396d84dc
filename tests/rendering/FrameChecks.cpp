#include "FrameChecks.h"

#include <sstream>

#include "PixelModel.h"

namespace vistrel_test {
namespace {

constexpr Rgba kOpaqueBlack = {0, 0, 0, 255};
constexpr size_t kListedPixels = 4;

// "cell (2, 5)", "bar" or the colour itself, for the failure messages.
std::string Describe(Rgba pixel) {
  std::ostringstream text;
  if (CellColumn(pixel) >= 0) {
    text << "cell (" << CellColumn(pixel) << ", " << CellRow(pixel) << ")";
  } else if (pixel == kOpaqueBlack) {
    text << "bar";
  } else {
    text << "(" << +pixel.r << ", " << +pixel.g << ", " << +pixel.b << ", " << +pixel.a << ")";
  }
  return text.str();
}

}  // namespace

ModelledSource CellSource(Size size, const Placement& placement) { return {CellPatternTexels(size), size, placement}; }

ModelledSource Mirrored(ModelledSource source) {
  std::vector<Rgba> turned(source.texels.size());
  for (uint32_t y = 0; y < source.size.height; ++y) {
    for (uint32_t x = 0; x < source.size.width; ++x) {
      turned[y * source.size.width + x] = source.texels[y * source.size.width + (source.size.width - 1 - x)];
    }
  }
  source.texels = turned;
  return source;
}

ModelledSource UpsideDown(ModelledSource source) {
  std::vector<Rgba> turned(source.texels.size());
  for (uint32_t y = 0; y < source.size.height; ++y) {
    for (uint32_t x = 0; x < source.size.width; ++x) {
      turned[y * source.size.width + x] = source.texels[(source.size.height - 1 - y) * source.size.width + x];
    }
  }
  source.texels = turned;
  return source;
}

::testing::AssertionResult MatchesModel(const Frame& frame, const ModelledSource& source) {
  // The texels each pixel may show, one list per axis: candidate (i, j) is
  // texel i of the column's list in row j of the row's list.
  std::vector<AxisTexels> columns;
  for (uint32_t x = 0; x < frame.size.width; ++x) columns.push_back(TexelsAt(source.placement.x, source.size.width, x));
  const auto candidate = [&](int row, int column) {
    return row == kBarTexel || column == kBarTexel ? kOpaqueBlack
                                                   : source.texels[static_cast<size_t>(row) * source.size.width + column];
  };
  size_t wrong = 0;
  std::ostringstream listed;
  for (uint32_t y = 0; y < frame.size.height; ++y) {
    const AxisTexels rows = TexelsAt(source.placement.y, source.size.height, y);
    for (uint32_t x = 0; x < frame.size.width; ++x) {
      const Rgba pixel = frame.At(x, y);
      bool held = false;
      for (int j = 0; j < rows.count && !held; ++j) {
        for (int i = 0; i < columns[x].count && !held; ++i) held = pixel == candidate(rows.texel[j], columns[x].texel[i]);
      }
      if (held || wrong++ >= kListedPixels) continue;
      std::string allowed;
      for (int j = 0; j < rows.count; ++j) {
        for (int i = 0; i < columns[x].count; ++i) {
          allowed += (allowed.empty() ? "" : " or ") + Describe(candidate(rows.texel[j], columns[x].texel[i]));
        }
      }
      listed << "\n  (" << x << ", " << y << "): expected " << allowed << ", got " << Describe(pixel);
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " of " << frame.pixels.size() << " pixels differ from the model"
                                       << listed.str();
}

}  // namespace vistrel_test
