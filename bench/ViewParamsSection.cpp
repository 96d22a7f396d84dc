/*
 * Puts the plug-in and the hand-made view through the same looped drag, times both and prints the
 * cost per call and the ratio. The device is used outside the timed loops: one Render before them
 * gives the plug-in its target size, and one after them uploads the record that shows where its
 * pan ended. The figures are printed only if that record equals the hand-made one byte for byte.
 */
#include <cstdio>
#include <cstring>

#include "FakeObjects.h"
#include "HandView.h"
#include "Measure.h"
#include "RecordingDevice.h"
#include "Scenario.h"
#include "Sections.h"

namespace vistrel_bench {
namespace {

// A drag along a closed zigzag of 64 cursor reports, at zoom 3.
constexpr int kPathLength = 64;  // a power of two: the loops wrap with a mask
constexpr float kZoom = 3.0f;

struct Cursor {
  int32_t x;
  int32_t y;
};

struct Path {
  Cursor points[kPathLength];
  Path() {
    for (int i = 0; i < kPathLength; ++i) {
      // x climbs in steps of 7 from 900 to 1124 at i = 32 and is back at 907 at i = 63, while y
      // swings between 500 and 540 every 16 points. Each step, the wrap to point 0 included, thus
      // moves the cursor by 7 and 5 pixels.
      points[i] = {900 + (i < kPathLength / 2 ? i : kPathLength - i) * 7, 500 + (i % 16 < 8 ? i % 16 : 16 - i % 16) * 5};
    }
  }
  const Cursor& operator[](int i) const { return points[i & (kPathLength - 1)]; }
};

}  // namespace

bool RunViewParamsSection(const BenchContext& context) {
  using namespace vistrel_test;
  constexpr int kCalls = 100000;
  std::printf("c. SetViewParams through a drag (zoom %.0f, %d cursor reports over and over)\n", kZoom, kPathLength);

  RecordingDevice device;
  FakeTexture2D target("target", kTargetWidth, kTargetHeight);
  FakeShaderResourceView source("source");
  FakeSamplerState sampler("sampler");
  FakeRenderTargetView targetView("targetView");
  PluginPtr plugin = context.library.Create();
  if (plugin->Initialize(&device) != S_OK) {
    std::printf("   setup failed\n");
    return false;
  }
  SetSourceSize(*plugin);
  plugin->Render(&device, &target, &source, &sampler, &targetView, 0, 0, 0, 0);  // the target's size, for the drag
  HandView hand;
  SetSourceSize(hand);
  hand.targetWidth = kTargetWidth;
  hand.targetHeight = kTargetHeight;
  const Path path;
  // The press lies on path[0], where the timed loops start, so the first dragged report has no
  // movement to apply.
  plugin->SetViewParams(kZoom, 0, path[0].x, path[0].y, 0, 0.5f);
  HandSetViewParams(hand, kZoom, path[0].x, path[0].y, 0, 0.5f);

  const Comparison m = Interleave(
      context.rounds, kCalls,
      [&](int n) {
        for (int i = 0; i < n; ++i) plugin->SetViewParams(kZoom, 0, path[i].x, path[i].y, 1, 0.5f);
      },
      [&](int n) {
        for (int i = 0; i < n; ++i) HandSetViewParams(hand, kZoom, path[i].x, path[i].y, 1, 0.5f);
      });

  // Both sides made the same calls: they must have panned alike.
  plugin->Render(&device, &target, &source, &sampler, &targetView, 0, 0, 0, 0);
  HandRecord record;
  HandFillRecord(hand, record);
  // The size is compared before memcmp, which would otherwise read past a shorter upload.
  if (device.Uploads().empty() || device.Uploads().back().bytes.size() != sizeof record ||
      std::memcmp(device.Uploads().back().bytes.data(), &record, sizeof record) != 0) {
    std::printf("   the hand-made arithmetic ended somewhere else than the plug-in\n");
    return false;
  }
  std::printf("   check: both sides end the drag with the same record (pan %g, %g)\n", record.world[3], record.world[7]);
  std::printf("   plug-in    %8.1f ns per call\n", m.first * 1e9);
  std::printf("   hand-made  %8.1f ns per call\n", m.second * 1e9);
  std::printf("   ratio      %8.3f plug-in / hand-made, middle half of the rounds %.3f to %.3f\n\n", m.Ratio(),
              m.LowRatio(), m.HighRatio());
  return true;
}

}  // namespace vistrel_bench
