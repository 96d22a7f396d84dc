// Initialize, again after the host changes its device, and the references the
// plug-in takes on the device and on what the host lends it.
#include "CellScene.h"
#include "Checks.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

constexpr vistrel_test::Size kSource = {160, 80};
constexpr vistrel_test::Size kTarget = {120, 120};

// COM tells the count only as these calls return it, so a reference is taken and dropped at once:
// with 3 held, AddRef makes 4 and Release returns 3.
ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// The view is set once and kept through both rounds, so the second frame also shows that its
// settings outlast a repeated Initialize.
Verdict Initialize(CheckContext& context) {
  const vistrel_test::PluginPtr plugin = context.library.Create();
  ModelledView view(*plugin);
  // The view may be set before Initialize, which needs neither.
  view.SetImageSize(kSource.width, kSource.height);
  view.SetViewParams(1.0f, 0, 0, 0);
  for (const char* which : {"the first", "a second"}) {
    const HRESULT hr = plugin->Initialize(context.device.Get());
    if (hr != S_OK) return Fail(Format("%s Initialize returned 0x%08lX", which, static_cast<unsigned long>(hr)));
    // A new target each round: the second frame cannot pass on pixels the first one left.
    const CellScene scene = MakeCellScene(context.device.Get(), kSource, kTarget);
    const Verdict frame = DrawAndCompare(context.device.Get(), context.sampler.Get(), view, scene);
    if (frame.outcome != Outcome::kOk) return Fail(std::string("after ") + which + " Initialize: " + frame.detail);
  }
  return Ok();
}

// Moves one object from the shared device to a new one. The old device must get its references
// back at the second Initialize, the new one when the object is destroyed.
Verdict InitializeAfterDeviceChange(CheckContext& context) {
  ID3D10Device* first = context.device.Get();
  // What is bound to a device can keep references alive, so the state is cleared before each count
  // of this device to make the counts comparable.
  first->ClearState();
  const ULONG firstBefore = References(first);
  vistrel_test::PluginPtr plugin = InitializedObject(context.library, first);
  ModelledView view(*plugin);
  view.SetImageSize(kSource.width, kSource.height);
  view.SetViewParams(1.0f, 0, 0, 0);
  {
    // The scene lives only in this block: its textures and views refer to the first device and
    // would raise the count taken below.
    const CellScene scene = MakeCellScene(first, kSource, kTarget);
    const Verdict frame = DrawAndCompare(first, context.sampler.Get(), view, scene);
    if (frame.outcome != Outcome::kOk) return Fail("on the first device: " + frame.detail);
  }

  const ComPtr<ID3D10Device> second = context.adapter.CreateDevice();
  const ComPtr<ID3D10SamplerState> sampler = vistrel_test::CreatePointSampler(second.Get());
  const CellScene scene = MakeCellScene(second.Get(), kSource, kTarget);
  // Counted after the sampler and the scene are made, since both refer to this device until the
  // function returns; any difference is then the plug-in's.
  const ULONG secondBefore = References(second.Get());
  const HRESULT hr = plugin->Initialize(second.Get());
  if (hr != S_OK) return Fail(Format("Initialize on the new device returned 0x%08lX", static_cast<unsigned long>(hr)));
  first->ClearState();
  if (References(first) != firstBefore) {
    return Fail(Format("the old device holds %lu references after Initialize on the new one, %lu before the object",
                       References(first), firstBefore));
  }
  const Verdict frame = DrawAndCompare(second.Get(), sampler.Get(), view, scene);
  if (frame.outcome != Outcome::kOk) return Fail("on the new device: " + frame.detail);
  // The object must be gone before the count. `view` was built on it, so nothing may be drawn
  // through the view after this.
  plugin.reset();
  second->ClearState();
  if (References(second.Get()) != secondBefore) {
    return Fail(Format("the new device holds %lu references after the object is destroyed, %lu before it",
                       References(second.Get()), secondBefore));
  }
  return Ok();
}

// The device, and each object the host lends Render, hold as many references
// after the plug-in object is gone as before it came.
Verdict ReferenceCounts(CheckContext& context) {
  ID3D10Device* device = context.device.Get();
  const CellScene scene = MakeCellScene(device, kSource, kTarget);
  // The frames end with cleared state too, so both counts are taken with nothing bound.
  device->ClearState();
  struct Counted {
    const char* name;
    IUnknown* object;
    ULONG before;
  } counted[] = {
      {"the device", device, 0},
      {"the source view", scene.source.view.Get(), 0},
      {"the sampler", context.sampler.Get(), 0},
      {"the target texture", scene.target.texture.Get(), 0},
      {"the target view", scene.target.view.Get(), 0},
  };
  // The scene already exists, so its own references are in both counts and cancel out.
  for (Counted& c : counted) c.before = References(c.object);
  {
    // The object lives only in this block, and is destroyed before the second count.
    vistrel_test::PluginPtr plugin = InitializedObject(context.library, device);
    ModelledView view(*plugin);
    view.SetImageSize(kSource.width, kSource.height);
    view.SetViewParams(1.0f, 0, 0, 0);
    for (int frame = 0; frame < 2; ++frame) {
      const Verdict drawn = DrawAndCompare(device, context.sampler.Get(), view, scene);
      if (drawn.outcome != Outcome::kOk) return drawn;
      // Initialize is repeated between the frames: what the first call took must be released as
      // well, and the second frame shows that the object still draws.
      if (frame == 0 && plugin->Initialize(device) != S_OK) return Fail("the second Initialize failed");
    }
  }
  device->ClearState();
  for (const Counted& c : counted) {
    const ULONG after = References(c.object);
    // Equality catches both directions: a reference kept too long and one released too often.
    if (after != c.before) {
      return Fail(
          Format("%s holds %lu references after the object is destroyed (and the device's state cleared), "
                 "%lu before it was made",
                 c.name, after, c.before));
    }
  }
  return Ok();
}

}  // namespace

void AddLifetimeChecks(std::vector<Check>& checks) {
  checks.push_back({"initialize", Initialize});
  checks.push_back({"initialize-after-device-change", InitializeAfterDeviceChange});
}

// Registered apart from the family above because AllChecks places it later, after the sharing
// checks.
void AddReferenceCountCheck(std::vector<Check>& checks) { checks.push_back({"reference-counts", ReferenceCounts}); }

}  // namespace vistrel_selftest
