// Sharing: two objects taking turns on one device, each keeping its own view;
// and two devices, each with its object, drawing at the same time on two
// threads.
#include <windows.h>

#include "CellScene.h"
#include "Checks.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

using vistrel_test::Size;

// One object's view: a source and target, a zoom and a drag.
struct Scenario {
  Size source, target;
  float zoom;
  int32_t dragX, dragY;
};

// The two differ in source, target, zoom and drag, so a view leaking from one object into the
// other's frames would show as a misplaced image.
constexpr Scenario kScenarios[2] = {
    {{160, 80}, {240, 240}, 1.0f, 0, 0},
    {{80, 160}, {200, 150}, 2.0f, 13, -7},
};

// An object set up for its scenario, with its scene.
struct Viewer {
  Viewer(const vistrel_test::PluginLibrary& library, ID3D10Device* device, const Scenario& scenario)
      : plugin(InitializedObject(library, device)),
        view(*plugin),
        scene(MakeCellScene(device, scenario.source, scenario.target)) {
    view.SetImageSize(scenario.source.width, scenario.source.height);
    view.SetViewParams(scenario.zoom, 50, 50, 0);
  }

  // Frame 0 tells the object the target's size; the drag follows it.
  Verdict Frame(ID3D10Device* device, ID3D10SamplerState* sampler, const Scenario& scenario, unsigned frame) {
    // Moves from the 50, 50 given at set-up: the second scenario goes to 63, 43. Later frames send
    // nothing new, so they test that an object keeps its view while the other draws.
    if (frame == 1) view.SetViewParams(scenario.zoom, 50 + scenario.dragX, 50 + scenario.dragY, 1);
    return DrawAndCompare(device, sampler, view, scene);
  }

  // The order of these members matters: the view holds a reference to the object, so the object
  // must be made before it and destroyed after it.
  vistrel_test::PluginPtr plugin;
  ModelledView view;
  CellScene scene;
};

// Draws the two objects alternately, so after the very first draw each one follows a draw by the
// other object. An outcome other than kOk ends the check as a failure, with object and frame
// counted from 1.
Verdict TwoObjectsOneDevice(CheckContext& context) {
  ID3D10Device* device = context.device.Get();
  Viewer first(context.library, device, kScenarios[0]);
  Viewer second(context.library, device, kScenarios[1]);
  for (unsigned frame = 0; frame < 4; ++frame) {
    for (int which = 0; which < 2; ++which) {
      Viewer& viewer = which ? second : first;
      const Verdict verdict = viewer.Frame(device, context.sampler.Get(), kScenarios[which], frame);
      if (verdict.outcome != Outcome::kOk)
        return Fail(Format("object %d, frame %u: ", which + 1, frame + 1) + verdict.detail);
    }
  }
  return Ok();
}

// A thread's orders and the place for its verdict. Each thread writes only its own element, and
// the verdicts are read after both threads have ended, so no lock is needed. The verdict starts as
// a failure, so a thread that ends without setting it does not count as passed.
struct ThreadWork {
  const CheckContext* context;
  int which;
  unsigned frames;
  Verdict verdict = Fail("the thread did not finish");
};

DWORD WINAPI DrawOnOwnDevice(void* parameter) {
  auto& work = *static_cast<ThreadWork*>(parameter);
  // Device and scene creation can throw, and an exception leaving a thread function would end the
  // whole process, so it becomes this thread's verdict instead.
  try {
    const ComPtr<ID3D10Device> device = work.context->adapter.CreateDevice();
    const ComPtr<ID3D10SamplerState> sampler = vistrel_test::CreatePointSampler(device.Get());
    Viewer viewer(work.context->library, device.Get(), kScenarios[work.which]);
    for (unsigned frame = 0; frame < work.frames; ++frame) {
      const Verdict verdict = viewer.Frame(device.Get(), sampler.Get(), kScenarios[work.which], frame);
      if (verdict.outcome != Outcome::kOk) {
        work.verdict = Fail(Format("thread %d, frame %u: ", work.which + 1, frame + 1) + verdict.detail);
        return 0;
      }
    }
    work.verdict = Ok();
  } catch (const std::exception& error) {
    work.verdict = Fail(Format("thread %d: ", work.which + 1) + error.what());
  }
  return 0;
}

Verdict TwoDevicesTwoThreads(CheckContext& context) {
  ThreadWork work[2] = {{&context, 0, context.Count(100, 20)}, {&context, 1, context.Count(100, 20)}};
  HANDLE threads[2] = {};
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, DrawOnOwnDevice, &work[i], 0, nullptr);
    if (!threads[i]) {
      // The first thread is already running and uses work, which lives on this stack, so it must
      // end before the function returns.
      if (i == 1) {
        WaitForSingleObject(threads[0], INFINITE);
        CloseHandle(threads[0]);
      }
      return Fail(Format("CreateThread failed with error %lu", GetLastError()));
    }
  }
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
  for (const ThreadWork& w : work) {
    // When both threads fail, only the first one's verdict is returned.
    if (w.verdict.outcome != Outcome::kOk) return w.verdict;
  }
  return Ok();
}

}  // namespace

void AddSharingChecks(std::vector<Check>& checks) {
  checks.push_back({"two-objects-one-device", TwoObjectsOneDevice});
  checks.push_back({"two-devices-two-threads", TwoDevicesTwoThreads});
}

}  // namespace vistrel_selftest
