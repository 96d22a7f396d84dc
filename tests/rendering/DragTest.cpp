// Cursor drags: the image follows the cursor pixel for pixel (y grows
// downwards) and stops with its edge on the target's edge.
#include <ostream>

#include "FrameChecks.h"
#include "Placement.h"
#include "RenderingTest.h"

namespace vistrel_test {
namespace {

constexpr Size kWide = {160, 80};
constexpr Size kTall = {80, 160};

struct DragCase {
  const char* name;
  Size source;
  Size target;
  float zoom;
  int x0, y0;  // where the drag starts
  int dx, dy;  // the cursor's move
  int movedX, movedY;  // how far the image should follow, in pixels
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const DragCase& drag, std::ostream* out) { *out << drag.name; }

class DragTable : public RenderingTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTable, ImageFollowsTheCursor) {
  const DragCase& drag = GetParam();
  const SourceImage source = CreateSourceImage(device_.Get(), drag.source);
  const RenderTarget target = CreateRenderTarget(device_.Get(), drag.target);
  plugin_->SetImageSize(drag.source.width, drag.source.height);
  plugin_->SetViewParams(drag.zoom, 0, drag.x0, drag.y0, 0, 0.0f);
  const Frame before = Render(*plugin_, source, target);  // also tells the plug-in the target's size
  const Placement centred = Fitted(drag.source, drag.target, drag.zoom);
  {
    SCOPED_TRACE("before the drag");
    ExpectFrame(before, drag.source, centred);
  }

  plugin_->SetViewParams(drag.zoom, 0, drag.x0 + drag.dx, drag.y0 + drag.dy, 1, 0.0f);
  const Frame after = Render(*plugin_, source, target);
  SCOPED_TRACE("after the drag");
  ExpectFrame(after, drag.source, Moved(centred, drag.movedX, drag.movedY));
}

// Each move stays within the room that zoom 2 leaves on both axes.
const DragCase kDragCases[] = {
    {"WideRightAndDown", kWide, {240, 240}, 2.0f, 400, 300, 12, 9, 12, 9},
    {"WideLeftAndUp", kWide, {240, 240}, 2.0f, 400, 300, -15, -7, -15, -7},
    {"WideInTallTarget", kWide, {180, 320}, 2.0f, 0, 0, -9, 17, -9, 17},
    {"TallInWideTarget", kTall, {320, 180}, 2.0f, -50, 20, 21, -13, 21, -13},
    {"TallAlongOneAxis", kTall, {240, 240}, 2.0f, 10, 10, 0, 30, 0, 30},
    {"ZoomOneStaysCentred", kWide, {240, 240}, 1.0f, 100, 100, 25, 25, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Drags, DragTable, ::testing::ValuesIn(kDragCases),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

struct ClampCase {
  const char* name;
  Size source;
  Size target;
  int dx, dy;  // a drag far longer than the room at zoom 2, along the filled axis
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ClampCase& clamp, std::ostream* out) { *out << clamp.name; }

class ClampTable : public RenderingTest, public ::testing::WithParamInterface<ClampCase> {};

// Where a long drag leaves the image: its edge on the target's edge along the
// dragged axis, centred along the other.
Placement Stopped(const ClampCase& clamp) {
  Placement placement = Fitted(clamp.source, clamp.target, 2.0);
  if (clamp.dx > 0) placement.x.start = 0;
  if (clamp.dx < 0) placement.x.start = clamp.target.width - placement.x.extent;
  if (clamp.dy > 0) placement.y.start = 0;
  if (clamp.dy < 0) placement.y.start = clamp.target.height - placement.y.extent;
  return placement;
}

int Sign(int value) { return (value > 0) - (value < 0); }

TEST_P(ClampTable, LongDragStopsWithTheEdgeOnTheTargetsEdge) {
  const ClampCase& clamp = GetParam();
  const SourceImage source = CreateSourceImage(device_.Get(), clamp.source);
  const RenderTarget target = CreateRenderTarget(device_.Get(), clamp.target);
  plugin_->SetImageSize(clamp.source.width, clamp.source.height);
  plugin_->SetViewParams(2.0f, 0, 0, 0, 0, 0.0f);
  Render(*plugin_, source, target);

  plugin_->SetViewParams(2.0f, 0, clamp.dx, clamp.dy, 1, 0.0f);
  const Frame stopped = Render(*plugin_, source, target);
  {
    SCOPED_TRACE("after the long drag");
    ExpectFrame(stopped, clamp.source, Stopped(clamp));
  }

  // The pan itself was held, so a short drag back moves the image at once.
  const int backX = -10 * Sign(clamp.dx);
  const int backY = -10 * Sign(clamp.dy);
  plugin_->SetViewParams(2.0f, 0, clamp.dx + backX, clamp.dy + backY, 1, 0.0f);
  const Frame back = Render(*plugin_, source, target);
  SCOPED_TRACE("after dragging 10 pixels back");
  ExpectFrame(back, clamp.source, Moved(Stopped(clamp), backX, backY));
}

const ClampCase kClampCases[] = {
    {"WideDraggedRight", kWide, {240, 240}, 5000, 0},
    {"WideDraggedLeft", kWide, {240, 240}, -5000, 0},
    {"TallDraggedDown", kTall, {320, 180}, 0, 5000},
    {"TallDraggedUp", kTall, {320, 180}, 0, -5000},
};

INSTANTIATE_TEST_SUITE_P(Drags, ClampTable, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vistrel_test
