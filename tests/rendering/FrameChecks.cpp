/*
 * Compares a rendered frame with the spans of a Placement, along its two middle lines and at
 * single pixels. The line checks turn a row or column into one band number per pixel, compare
 * where each cell begins and the image ends with the expected positions, and gather the mismatches
 * of that line into one failure. The pixel checks stay kEdgeMargin away from the computed edges.
 * Nothing is kept between calls, so the three checks can run in any order.
 */
#include "FrameChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "PixelModel.h"

namespace vistrel_test {
namespace {

// "0-59 bar, 60-89 cell 0, ..." for the failure messages.
std::string Describe(const std::vector<int>& bands) {
  std::ostringstream text;
  for (size_t first = 0; first < bands.size();) {
    size_t last = first;
    while (last + 1 < bands.size() && bands[last + 1] == bands[first]) ++last;
    if (first > 0) text << ", ";
    text << first << "-" << last << " ";
    if (bands[first] == kBar) {
      text << "bar";
    } else if (bands[first] == kStray) {
      text << "stray colour";
    } else {
      text << "cell " << bands[first];
    }
    first = last + 1;
  }
  return text.str();
}

void ExpectBands(const Frame& frame, Axis axis, const Span& span) {
  const std::vector<int> bands = BandsAlong(frame, axis);
  const double length = static_cast<double>(bands.size());
  std::ostringstream problems;
  const auto expectNear = [&](const std::string& what, int found, double expected) {
    // For an expected 60.4, pixels 60 and 61 pass and 59 is reported; a difference of exactly 1
    // still passes.
    if (std::abs(found - expected) > 1.0) problems << "\n  " << what << " at " << found << ", expected " << expected;
  };
  for (int band = 0; band < kCells; ++band) {
    // Band 0 gives span.start itself, so the loop checks the image's leading edge too. Boundaries
    // beyond the frame are skipped, as no pixel can show them.
    const double boundary = span.start + span.extent * band / kCells;
    if (boundary >= 0 && boundary <= length) {
      expectNear("cell " + std::to_string(band) + " starts", FirstAtLeast(bands, band), boundary);
    }
  }
  if (span.end() >= 0 && span.end() <= length) expectNear("the image ends", ImageEnd(bands), span.end());
  if (std::count(bands.begin(), bands.end(), kStray) > 0) problems << "\n  stray colours";
  // The write position is above 0 only once some check has written a complaint.
  if (problems.tellp() > 0) {
    ADD_FAILURE() << (axis == Axis::kX ? "along the middle row:" : "along the middle column:") << problems.str()
                  << "\n  the line shows " << Describe(bands);
  }
}

bool Outside(uint32_t pixel, const Span& span) {
  const double centre = pixel + 0.5;
  return centre < span.start - kEdgeMargin || centre > span.end() + kEdgeMargin;
}

}  // namespace

void ExpectPlacement(const Frame& frame, const Placement& placement) {
  ExpectBands(frame, Axis::kX, placement.x);
  ExpectBands(frame, Axis::kY, placement.y);
}

void ExpectBarsBlack(const Frame& frame, const Placement& placement) {
  size_t wrong = 0;
  for (uint32_t y = 0; y < frame.size.height; ++y) {
    for (uint32_t x = 0; x < frame.size.width; ++x) {
      // One axis is enough to put a pixel outside, so the corners where bars would meet are
      // checked too.
      if (!Outside(x, placement.x) && !Outside(y, placement.y)) continue;
      if (frame.At(x, y) == Rgba{0, 0, 0, 255}) continue;
      if (wrong++ == 0) {
        const Rgba p = frame.At(x, y);
        // Unary plus promotes the channels to int; byte-sized ones would otherwise print as
        // characters.
        ADD_FAILURE() << "first pixel outside the image that is not opaque black: (" << x << ", " << y
                      << ") = (" << +p.r << ", " << +p.g << ", " << +p.b << ", " << +p.a << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "pixels outside the image that are not opaque black";
}

void ExpectCornerCells(const Frame& frame, const Placement& placement) {
  // The first and last pixels whose centres lie kEdgeMargin inside the image.
  const auto first = [](const Span& span) { return static_cast<int>(std::ceil(span.start - 0.5 + kEdgeMargin)); };
  // Solves p + 0.5 <= end - kEdgeMargin for the largest p: an end of 180 and a margin of 1 would
  // give floor(178.5) = 178.
  const auto last = [](const Span& span) { return static_cast<int>(std::floor(span.end() - 0.5 - kEdgeMargin)); };
  const struct {
    const char* name;
    int x, y, column, row;
  } corners[] = {
      {"top-left", first(placement.x), first(placement.y), 0, 0},
      {"top-right", last(placement.x), first(placement.y), kCells - 1, 0},
      {"bottom-left", first(placement.x), last(placement.y), 0, kCells - 1},
      {"bottom-right", last(placement.x), last(placement.y), kCells - 1, kCells - 1},
  };
  for (const auto& corner : corners) {
    SCOPED_TRACE(corner.name);
    // The bounds come before At reads the pixel. A failed ASSERT leaves the whole function, so the
    // remaining corners go unchecked.
    ASSERT_GE(corner.x, 0);
    ASSERT_GE(corner.y, 0);
    ASSERT_LT(corner.x, static_cast<int>(frame.size.width));
    ASSERT_LT(corner.y, static_cast<int>(frame.size.height));
    const Rgba pixel = frame.At(corner.x, corner.y);
    EXPECT_EQ(CellColumn(pixel), corner.column) << "cell column at (" << corner.x << ", " << corner.y << ")";
    EXPECT_EQ(CellRow(pixel), corner.row) << "cell row at (" << corner.x << ", " << corner.y << ")";
  }
}

}  // namespace vistrel_test
