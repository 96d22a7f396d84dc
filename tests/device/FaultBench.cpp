#include "FaultBench.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace vistrel_test {
namespace {

std::string Hex(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// The name of what the last creation call since the `first` one made, or "".
template <class Creation>
std::string LastCreatedSince(const std::vector<Creation>& creations, size_t first) {
  return creations.size() > first ? creations.back().created : "";
}

std::string JoinSet(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return "{" + text + "}";
}

}  // namespace

size_t FaultBench::AddObject() {
  objects_.push_back({library_.Create(), {}});
  return objects_.size() - 1;
}

bool FaultBench::NewBuffers(size_t firstCreation, DrawObjects& held) const {
  const std::vector<BufferCreation>& creations = device_.BufferCreations();
  if (creations.size() != firstCreation + 3) return false;
  for (size_t i = firstCreation; i < creations.size(); ++i) {
    switch (creations[i].desc.BindFlags) {
      case D3D10_BIND_VERTEX_BUFFER: held.vertexBuffer = creations[i].created; break;
      case D3D10_BIND_INDEX_BUFFER: held.indexBuffer = creations[i].created; break;
      case D3D10_BIND_CONSTANT_BUFFER: held.constantBuffer = creations[i].created; break;
      default: return false;
    }
  }
  return !held.vertexBuffer.empty() && !held.indexBuffer.empty() && !held.constantBuffer.empty();
}

::testing::AssertionResult FaultBench::Initialize(size_t index, const FaultPoint* fault, HRESULT hr) {
  Object& object = objects_.at(index);
  const size_t buffers = device_.BufferCreations().size();
  const size_t layouts = device_.InputLayoutCreations().size();
  const size_t vertexShaders = device_.VertexShaderCreations().size();
  const size_t pixelShaders = device_.PixelShaderCreations().size();
  if (fault) device_.FailCall(fault->method, device_.CallCount(fault->method) + fault->nth, hr);

  const HRESULT result = object.plugin->Initialize(&device_);
  const HRESULT expected = fault ? hr : S_OK;
  if (result != expected)
    return ::testing::AssertionFailure() << "Initialize returned " << Hex(result) << ", expected " << Hex(expected);
  if (!device_.UnfiredFaults().empty())
    return ::testing::AssertionFailure() << "Initialize did not make the call " << device_.UnfiredFaults().front();

  DrawObjects made;
  const bool inBuffers = fault && fault->InBuffers();
  if (!inBuffers && !NewBuffers(buffers, made))
    return ::testing::AssertionFailure() << "Initialize did not create one vertex, index and constant buffer";
  if (fault) {
    object.held = HeldAfterFailure(object.held, made, inBuffers);
  } else {
    made.inputLayout = LastCreatedSince(device_.InputLayoutCreations(), layouts);
    made.vertexShader = LastCreatedSince(device_.VertexShaderCreations(), vertexShaders);
    made.pixelShader = LastCreatedSince(device_.PixelShaderCreations(), pixelShaders);
    object.held = made;
  }
  return LiveObjectsAreHeld();
}

::testing::AssertionResult FaultBench::Render(size_t index) {
  Object& object = objects_.at(index);
  constexpr UINT kWidth = 64, kHeight = 48;
  Borrowed borrowed(device_, kWidth, kHeight);
  const size_t frameStart = device_.Calls().size();
  const HRESULT result = object.plugin->Render(&device_, &borrowed.target, &borrowed.source, &borrowed.sampler,
                                               &borrowed.targetView, 0, 0, 0, 0);
  const std::vector<std::string> calls = device_.CallsSince(frameStart);
  const bool complete = object.held.Complete();
  const HRESULT expected = complete ? S_OK : E_FAIL;
  if (result != expected)
    return ::testing::AssertionFailure() << "Render returned " << Hex(result) << ", expected " << Hex(expected);
  const std::vector<std::string> expectedCalls =
      complete ? FrameCalls(object.held, kWidth, kHeight) : RefusedFrameCalls();
  if (calls != expectedCalls)
    return ::testing::AssertionFailure() << "the frame's calls: " << Join(calls) << "\nexpected: " << Join(expectedCalls);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult FaultBench::Destroy(size_t index) {
  objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
  return LiveObjectsAreHeld();
}

::testing::AssertionResult FaultBench::DestroyAll() {
  objects_.clear();
  if (!device_.AllReleased())
    return ::testing::AssertionFailure() << "still alive after destruction: " << device_.Outstanding().front();
  if (!device_.Errors().empty()) return ::testing::AssertionFailure() << device_.Errors().front();
  if (device_.RefCount() != 1)
    return ::testing::AssertionFailure() << "the device's count is " << device_.RefCount() << ", not 1";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult FaultBench::LiveObjectsAreHeld() const {
  if (!device_.Errors().empty()) return ::testing::AssertionFailure() << device_.Errors().front();
  std::set<std::string> expected;
  for (const Object& object : objects_) {
    for (const std::string& name : object.held.Held()) expected.insert(name);
  }
  std::set<std::string> live;
  for (const auto& [name, count] : device_.OutstandingCounts()) {
    live.insert(name);
    if (count != 1 && expected.count(name))
      return ::testing::AssertionFailure() << name << " is counted " << count << " times, not once";
  }
  if (live == expected) return ::testing::AssertionSuccess();
  std::set<std::string> unheld, dead;
  std::set_difference(live.begin(), live.end(), expected.begin(), expected.end(), std::inserter(unheld, unheld.end()));
  std::set_difference(expected.begin(), expected.end(), live.begin(), live.end(), std::inserter(dead, dead.end()));
  return ::testing::AssertionFailure() << "alive but held by no object: " << JoinSet(unheld)
                                       << "; held but released: " << JoinSet(dead);
}

}  // namespace vistrel_test
