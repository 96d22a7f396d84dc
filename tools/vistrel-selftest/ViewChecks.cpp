// Where the image goes: fitted at zoom 1, zoomed in and out, dragged, and held
// at the pan's limit; each frame against the view model.
#include "CellScene.h"
#include "Checks.h"

namespace vistrel_selftest {
namespace {

using vistrel_test::Size;

constexpr Size kWide = {160, 80};
constexpr Size kTall = {80, 160};
constexpr Size kSquare = {96, 96};

struct Step {
  float zoom;
  int32_t x, y, dragState;
  const char* when;  // for the failure message
};

// Draws and compares a frame after each step, on a new object.
Verdict Steps(CheckContext& context, Size source, Size target, std::initializer_list<Step> steps) {
  const vistrel_test::PluginPtr plugin = InitializedObject(context.library, context.device.Get());
  const CellScene scene = MakeCellScene(context.device.Get(), source, target);
  ModelledView view(*plugin);
  view.SetImageSize(source.width, source.height);
  for (const Step& step : steps) {
    view.SetViewParams(step.zoom, step.x, step.y, step.dragState);
    const Verdict frame = DrawAndCompare(context.device.Get(), context.sampler.Get(), view, scene);
    if (frame.outcome != Outcome::kOk) return Fail(std::string(step.when) + ": " + frame.detail);
  }
  return Ok();
}

Verdict Drag(CheckContext& context) {
  // The press, two moves and the release, at zoom 2 where the image has room
  // to move on both axes.
  return Steps(context, kWide, {240, 240},
               {{2.0f, 100, 100, 0, "before the drag"},
                {2.0f, 112, 109, 1, "after a move of (12, 9)"},
                {2.0f, 97, 93, 1, "after a move back of (-15, -16)"},
                {2.0f, 97, 93, 0, "after the release"}});
}

Verdict PanLimit(CheckContext& context) {
  const Verdict wide = Steps(context, kWide, {240, 240},
                             {{2.0f, 0, 0, 0, "before the drag"},
                              {2.0f, 5000, 0, 1, "dragged far right"},
                              {2.0f, 4970, 0, 1, "dragged back 30 pixels from the limit"}});
  if (wide.outcome != Outcome::kOk) return wide;
  return Steps(context, kTall, {320, 180},
               {{2.0f, 0, 0, 0, "tall image, before the drag"},
                {2.0f, 0, -5000, 1, "tall image, dragged far up"},
                {2.0f, 0, -4980, 1, "tall image, dragged back 20 pixels from the limit"}});
}

}  // namespace

void AddViewChecks(std::vector<Check>& checks) {
  checks.push_back({"fit-wide", [](CheckContext& c) {
                      return Steps(c, kWide, {240, 240}, {{1.0f, 0, 0, 0, "zoom 1"}});
                    }});
  checks.push_back({"fit-tall", [](CheckContext& c) {
                      return Steps(c, kTall, {301, 157}, {{1.0f, 0, 0, 0, "zoom 1"}});
                    }});
  checks.push_back({"fit-square", [](CheckContext& c) {
                      return Steps(c, kSquare, {256, 160}, {{1.0f, 0, 0, 0, "zoom 1"}});
                    }});
  checks.push_back({"zoom-in", [](CheckContext& c) {
                      return Steps(c, kWide, {240, 240}, {{2.5f, 0, 0, 0, "zoom 2.5"}, {4.0f, 0, 0, 0, "zoom 4"}});
                    }});
  checks.push_back({"zoom-out", [](CheckContext& c) {
                      return Steps(c, kTall, {240, 240}, {{0.5f, 0, 0, 0, "zoom 0.5"}, {0.25f, 0, 0, 0, "zoom 0.25"}});
                    }});
  checks.push_back({"drag", Drag});
  checks.push_back({"pan-limit", PanLimit});
}

}  // namespace vistrel_selftest
