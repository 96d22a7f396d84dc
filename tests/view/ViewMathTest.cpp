// The view arithmetic of the shipped DLL, read back from the constant record
// that Render uploads, compared bit for bit with the expected values and with
// an independent model of the arithmetic.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ReferenceViewMath.h"
#include "ViewProbe.h"

namespace vistrel_test {
namespace {

using reference::Bits;
using reference::FromBits;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Word indices in the record.
constexpr int kPanX = 3, kPanY = 7, kScaleX = 32, kScaleY = 37, kShaderParameter = 49;

std::string Hex(uint32_t bits) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(bits));
  return text;
}

::testing::AssertionResult SameBits(uint32_t actual, float expected) {
  if (actual == Bits(expected) || (std::isnan(expected) && std::isnan(FromBits(actual))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Hex(actual) << " (" << FromBits(actual) << "), expected "
                                       << Hex(Bits(expected)) << " (" << expected << ")";
}

::testing::AssertionResult SameRecord(const Record& actual, const reference::View& model) {
  uint32_t expected[52];
  reference::Record(model, expected);
  for (int i = 0; i < 52; ++i) {
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure() << "word " << i << " (byte " << 4 * i << "): got " << Hex(actual[i])
                                           << ", the model gives " << Hex(expected[i]);
  }
  return ::testing::AssertionSuccess();
}

TEST(ViewRecord, HoldsTheThreeBlocksAndTheTailInMemoryOrder) {
  ViewProbe probe;
  probe.plugin().SetImageSize(640, 360);
  probe.plugin().SetViewParams(2.0f, 0, 0, 0, 0, 0.75f);
  const Record record = probe.Frame(500, 500);
  const float expected[52] = {
      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,               // world, pans 0
      -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1,             // view
      2, 0, 0, 0, 0, 1.125f, 0, 0, 0, 0, -1, -0.0f, 0, 0, -1, 0,    // projection
      0, 0.75f, 0, 0,                                               // tail
  };
  for (int i = 0; i < 52; ++i) EXPECT_TRUE(SameBits(record[i], expected[i])) << "word " << i;
  EXPECT_EQ(record[43], 0x80000000u) << "byte 172 is negative zero";
}

// --- Fit scale ---------------------------------------------------------------

struct ScaleCase {
  const char* name;
  uint32_t sourceWidth, sourceHeight, targetWidth, targetHeight;
  float zoom;
  float scaleX, scaleY;
  // The algebraically equal form the grouping must not be replaced by, where
  // it gives other last bits.
  std::optional<float> otherGrouping;
};

class FitScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FitScale, MatchesTheExpectedBitsAndTheModel) {
  const ScaleCase& c = GetParam();
  ViewProbe probe;
  probe.plugin().SetImageSize(c.sourceWidth, c.sourceHeight);
  probe.plugin().SetViewParams(c.zoom, 0, 0, 0, 0, 0.0f);
  const Record record = probe.Frame(c.targetWidth, c.targetHeight);

  EXPECT_TRUE(SameBits(record[kScaleX], c.scaleX)) << "sx";
  EXPECT_TRUE(SameBits(record[kScaleY], c.scaleY)) << "sy";
  if (c.otherGrouping) {
    EXPECT_NE(record[kScaleX] == Bits(c.scaleX) ? Bits(c.scaleY) : Bits(c.scaleX), Bits(*c.otherGrouping))
        << "the case must tell the groupings apart";
  }
  reference::View model;
  model.sourceWidth = c.sourceWidth;
  model.sourceHeight = c.sourceHeight;
  model.targetWidth = c.targetWidth;
  model.targetHeight = c.targetHeight;
  model.zoom = c.zoom;
  EXPECT_TRUE(SameRecord(record, model));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitScale,
    ::testing::Values(
        ScaleCase{"WideSourceZoom1", 640, 360, 500, 500, 1.0f, 1.0f, 0.5625f, {}},
        ScaleCase{"WideSourceZoom2", 640, 360, 500, 500, 2.0f, 2.0f, 1.125f, {}},
        ScaleCase{"TallSourceZoom1", 500, 500, 640, 360, 1.0f, 0.5625f, 1.0f, {}},
        ScaleCase{"TallSourceZoom2", 500, 500, 640, 360, 2.0f, 1.125f, 2.0f, {}},
        ScaleCase{"EqualSquares", 500, 500, 500, 500, 3.0f, 3.0f, 3.0f, {}},
        ScaleCase{"EqualAspects", 640, 360, 320, 180, 1.5f, 1.5f, 1.5f, {}},
        ScaleCase{"EmptySource", 0, 0, 500, 500, 2.0f, kNaN, 2.0f, {}},
        ScaleCase{"EmptyTarget", 640, 360, 0, 0, 2.0f, kNaN, 2.0f, {}},
        ScaleCase{"ZeroSourceWidth", 0, 360, 500, 500, 2.0f, 0.0f, 2.0f, {}},
        ScaleCase{"ZeroSourceHeight", 640, 0, 500, 500, 2.0f, 2.0f, 0.0f, {}},
        // A width of -1 is 2^32 as an unsigned size: sy = (1 / 2^32) / (1 / 1).
        ScaleCase{"WidthMinusOneIsUnsigned", 0xFFFFFFFFu, 1, 500, 500, 1.0f, 1.0f, 0x1p-32f, {}},
        // sy = zoom * ((h / w) / (1 / T)), not zoom * T / S.
        ScaleCase{"ScaleYGrouping", 347, 480, 640, 891, 1.0f, 1.0f, 0x1.fcb9dcp-1f, 0x1.fcb9dep-1f},
        ScaleCase{"ScaleYGroupingOther", 360, 480, 640, 863, 1.0f, 1.0f, 0x1.fa43d8p-1f, 0x1.fa43d6p-1f},
        // sx = zoom * (S / T), not zoom * S / T.
        ScaleCase{"ScaleXGrouping", 100, 480, 135, 480, 3.0f, 0x1.1c71c6p+1f, 3.0f, 0x1.1c71c8p+1f}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Pan ---------------------------------------------------------------------

struct Step {
  float zoom;
  int32_t x, y, dragState;
};

struct PanCase {
  const char* name;
  uint32_t sourceWidth, sourceHeight;
  // The target of a frame rendered before the steps, so that drags know its
  // size; 0 x 0 renders none.
  uint32_t targetWidth, targetHeight;
  std::vector<Step> steps;
  std::optional<float> panX, panY;
};

class Pan : public ::testing::TestWithParam<PanCase> {};

TEST_P(Pan, FollowsTheStepsBitForBit) {
  const PanCase& c = GetParam();
  ViewProbe probe;
  reference::View model;
  probe.plugin().SetImageSize(c.sourceWidth, c.sourceHeight);
  model.sourceWidth = c.sourceWidth;
  model.sourceHeight = c.sourceHeight;
  if (c.targetWidth != 0) {
    probe.Frame(c.targetWidth, c.targetHeight);
    model.targetWidth = c.targetWidth;
    model.targetHeight = c.targetHeight;
  }
  for (const Step& s : c.steps) {
    probe.plugin().SetViewParams(s.zoom, 0, s.x, s.y, s.dragState, 0.25f);
    reference::SetViewParams(model, s.zoom, s.x, s.y, s.dragState, 0.25f);
  }
  const Record record = probe.Frame(500, 500);
  model.targetWidth = 500;
  model.targetHeight = 500;

  if (c.panX) {
    EXPECT_TRUE(SameBits(record[kPanX], *c.panX)) << "panX";
  }
  if (c.panY) {
    EXPECT_TRUE(SameBits(record[kPanY], *c.panY)) << "panY";
  }
  EXPECT_FALSE(std::isnan(FromBits(record[kPanX])) || std::isnan(FromBits(record[kPanY]))) << "a pan is NaN";
  EXPECT_TRUE(SameRecord(record, model));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, Pan,
    ::testing::Values(
        // 10 pixels right on a 500-pixel target at zoom 2: (-10 / 500 * 1 * 2) / 2.
        PanCase{"TenPixelsRight", 500, 500, 500, 500, {{2, 100, 0, 0}, {2, 110, 0, 1}}, -0.02f, 0.0f},
        // One pixel left and up, letterboxed: 2 / 500 / 2 and 2 / 500 / 1.125.
        PanCase{"OnePixelLeftAndUpLetterboxed", 640, 360, 500, 500, {{2, 100, 100, 0}, {2, 99, 99, 1}},
                0.002f, 0.0035555558f},
        PanCase{"OtherDragStatesDoNotMove", 500, 500, 500, 500,
                {{2, 100, 100, 0}, {2, 150, 150, 2}, {2, 200, 200, -1}, {2, 250, 250, 0x101}}, 0.0f, 0.0f},
        // The call without a drag records the cursor: only the last 10 pixels count.
        PanCase{"StateZeroRecordsTheCursor", 500, 500, 500, 500, {{2, 100, 0, 0}, {2, 300, 0, 0}, {2, 310, 0, 1}},
                -0.02f, 0.0f},
        // -2147483648 - 1 wraps to 2147483647.
        PanCase{"CursorDifferenceWraps", 500, 500, 500, 500, {{2, INT_MIN, 0, 0}, {2, 1, 0, 1}}, 0.5f, 0.0f},
        PanCase{"CursorDifferenceWrapsTheOtherWay", 500, 500, 500, 500, {{2, 0, INT_MAX, 0}, {2, 0, -2, 1}},
                0.0f, -0.5f},
        // 2^32 x 1: fx = 1 and fy = 2^32, so one pixel up runs into the bound.
        PanCase{"WidthMinusOneIsUnsigned", 0xFFFFFFFFu, 1, 500, 500, {{2, 100, 100, 0}, {2, 110, 99, 1}},
                -0.02f, 0.5f},
        // The step groups as (((d / W) * f) * 2) / zoom.
        PanCase{"StepGrouping", 317, 500, 317, 500, {{3, 0, 0, 0}, {3, -1, 0, 1}}, 0x1.13a6a2p-9f, 0.0f},
        PanCase{"ManyStepsAccumulate", 640, 360, 800, 600,
                {{4, 0, 0, 0}, {4, 3, 5, 1}, {4, 7, 2, 1}, {4, -20, 40, 1}, {4, -19, 41, 1}}, {}, {}},
        PanCase{"DragBeforeAnyFrameKeepsTheNaNAxis", 500, 500, 0, 0, {{2, 100, 0, 0}, {2, 110, 0, 1}}, -0.5f,
                0.0f},
        PanCase{"EmptySourceKeepsTheNaNAxis", 0, 0, 500, 500, {{2, 100, 100, 0}, {2, 90, 100, 1}}, 0.02f, 0.0f},
        PanCase{"EmptySourceLaterDragsStillMoveX", 0, 0, 500, 500,
                {{2, 100, 100, 0}, {2, 90, 100, 1}, {2, 80, 90, 1}}, 0.04f, 0.0f},
        PanCase{"FirstCallDragsFromTheOrigin", 500, 500, 500, 500, {{3, -5, 5, 1}}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Clamp, Pan,
    ::testing::Values(
        PanCase{"Zoom2HoldsWithinHalf", 500, 500, 500, 500, {{2, 0, 0, 0}, {2, -400, 400, 1}}, 0.5f, -0.5f},
        PanCase{"LoweringTheZoomPullsBack", 500, 500, 500, 500,
                {{4, 0, 0, 0}, {4, -150, 150, 1}, {1.25f, -150, 150, 0}}, {}, {}},
        // At zoom 1 the limit is 0: a positive pan becomes +0, a negative one -0.
        PanCase{"Zoom1CentresPositiveAndNegative", 500, 500, 500, 500,
                {{3, 0, 0, 0}, {3, -40, 40, 1}, {1, -40, 40, 0}}, 0.0f, -0.0f},
        PanCase{"Zoom1KeepsTheSignOfZero", 500, 500, 500, 500,
                {{3, 0, 0, 0}, {3, 40, -40, 1}, {1, 40, -40, 0}, {1, 40, -40, 0}}, -0.0f, 0.0f},
        // Below zoom 1 the image stays centred instead of jumping between bounds.
        PanCase{"ZoomHalfHoldsAtZero", 500, 500, 500, 500,
                {{3, 0, 0, 0}, {3, -40, 40, 1}, {0.5f, -40, 40, 0}, {0.5f, -40, 40, 0}, {0.5f, -40, 40, 0}}, 0.0f,
                -0.0f},
        PanCase{"ZoomHalfDragsStayCentred", 500, 500, 500, 500, {{0.5f, 0, 0, 0}, {0.5f, -40, 40, 1}}, 0.0f, -0.0f},
        PanCase{"ZoomPlusZeroHoldsAtZero", 500, 500, 500, 500,
                {{3, 0, 0, 0}, {3, -40, 40, 1}, {0.0f, -40, 40, 0}, {0.0f, -40, 40, 0}}, 0.0f, -0.0f},
        // A negative zoom gives a limit above 1: an ordinary clamp.
        PanCase{"NegativeZoomClampsAtItsLimit", 500, 500, 500, 500, {{-1, 0, 0, 0}, {-1, -2000, 2000, 1}}, -2.0f,
                2.0f},
        // Zoom -0: the bounds are -inf and +inf, so an infinite pan stays, and
        // a step back that would make it NaN leaves it.
        PanCase{"NegativeZeroZoomLeavesInfinity", 500, 500, 500, 500,
                {{-0.0f, 0, 0, 0}, {-0.0f, 10, 0, 1}, {-0.0f, 0, 0, 1}}, kInf, 0.0f},
        // An infinite or NaN zoom makes the limit NaN: no clamp.
        PanCase{"InfiniteZoomDoesNotClamp", 500, 500, 500, 500,
                {{3, 0, 0, 0}, {3, -200, 0, 1}, {kInf, -200, 0, 0}, {kInf, -300, 0, 1}}, {}, 0.0f},
        PanCase{"NaNZoomDoesNotClampOrMove", 500, 500, 500, 500,
                {{3, 0, 0, 0}, {3, -200, 0, 1}, {kNaN, -200, 0, 0}, {kNaN, -300, 50, 1}}, {}, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is (zoom - 1) * (1 / zoom), which differs from (zoom - 1) / zoom
// in the last bit at this zoom.
TEST(PanClamp, LimitIsTheProductWithTheReciprocal) {
  const float zoom = 0x1.09930cp+0f;
  const float limit = 0x1.2755d6p-5f;
  ASSERT_NE(Bits(limit), Bits(0x1.2755d8p-5f));
  ViewProbe probe;
  probe.plugin().SetImageSize(500, 500);
  probe.Frame(500, 500);
  probe.plugin().SetViewParams(zoom, 0, 0, 0, 0, 0.0f);
  probe.plugin().SetViewParams(zoom, 0, -1000, 1000, 1, 0.0f);
  const Record record = probe.Frame(500, 500);
  EXPECT_TRUE(SameBits(record[kPanX], limit));
  EXPECT_TRUE(SameBits(record[kPanY], -limit));
}

// --- The rest of the state ---------------------------------------------------

TEST(ShaderParameter, ReachesByte196BitForBitWhateverTheDragState) {
  const uint32_t patterns[] = {0x00000000u, 0x80000000u, 0x3F800000u, 0x7F800000u,
                               0x00000001u, 0x7FA00001u /* signalling NaN */, 0xFFC12345u};
  ViewProbe probe;
  probe.plugin().SetImageSize(640, 480);
  int32_t dragState = 0;
  for (uint32_t pattern : patterns) {
    probe.plugin().SetViewParams(2.0f, 0xFF, 10, 10, dragState, FromBits(pattern));
    EXPECT_EQ(probe.Frame(320, 240)[kShaderParameter], pattern) << Hex(pattern);
    dragState = (dragState + 1) % 3;
  }
}

TEST(ViewState, HostFlagAndReservedOperationsChangeNothing) {
  ViewProbe plain;
  ViewProbe busy;
  for (ViewProbe* probe : {&plain, &busy}) probe->plugin().SetImageSize(640, 360);
  plain.Frame(500, 400);
  busy.Frame(500, 400);
  const Step steps[] = {{2, 0, 0, 0}, {2, 7, -3, 1}, {3, 20, 9, 1}};
  uint8_t flag = 0;
  for (const Step& s : steps) {
    plain.plugin().SetViewParams(s.zoom, 0, s.x, s.y, s.dragState, 1.0f);
    busy.plugin().ReservedA();
    busy.plugin().SetViewParams(s.zoom, flag += 37, s.x, s.y, s.dragState, 1.0f);
    busy.plugin().ReservedB();
  }
  EXPECT_EQ(plain.Frame(500, 400), busy.Frame(500, 400));
}

TEST(ViewState, ObjectsAreIndependent) {
  ViewProbe first;
  ViewProbe second;
  for (ViewProbe* probe : {&first, &second}) {
    probe->plugin().SetImageSize(500, 500);
    probe->Frame(500, 500);
    probe->plugin().SetViewParams(2, 0, 0, 0, 0, 0.0f);
  }
  first.plugin().SetImageSize(640, 360);
  first.plugin().SetViewParams(3, 0, -100, 0, 1, 5.0f);
  const Record untouched = second.Frame(500, 500);
  EXPECT_EQ(untouched[kPanX], Bits(0.0f));
  EXPECT_EQ(untouched[kScaleX], Bits(2.0f));
  EXPECT_EQ(untouched[kScaleY], Bits(2.0f));
  EXPECT_EQ(untouched[kShaderParameter], Bits(0.0f));
}

// A Render refused for want of device objects still records the target's
// size, which the next drag scales by.
TEST(ViewState, RefusedRenderStillSetsTheTargetSizeForDrags) {
  PluginLibrary library;
  RecordingDevice device;
  PluginPtr plugin = library.Create();
  FakeTexture2D small("small", 250, 250, &device);
  FakeShaderResourceView source("source");
  FakeSamplerState sampler("sampler");
  FakeRenderTargetView targetView("targetView");
  ASSERT_EQ(plugin->Render(&device, &small, &source, &sampler, &targetView, 0, 0, 0, 0), E_FAIL);
  ASSERT_EQ(plugin->Initialize(&device), S_OK);
  plugin->SetImageSize(500, 500);
  plugin->SetViewParams(2, 0, 100, 0, 0, 0.0f);
  plugin->SetViewParams(2, 0, 110, 0, 1, 0.0f);

  FakeTexture2D large("large", 500, 500, &device);
  ASSERT_EQ(plugin->Render(&device, &large, &source, &sampler, &targetView, 0, 0, 0, 0), S_OK);
  ASSERT_EQ(device.Uploads().size(), 1u);
  Record record;
  std::memcpy(record.data(), device.Uploads().back().bytes.data(), sizeof record);
  EXPECT_TRUE(SameBits(record[kPanX], -0.04f)) << "10 pixels of a 250-pixel target";
}

}  // namespace
}  // namespace vistrel_test
