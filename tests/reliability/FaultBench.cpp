/*
 * Drives plug-in objects against a recording fake device and keeps, for each object, the names of
 * the device objects it should be holding. Initialize can arm one failing creation call, then
 * updates that record from the creations the device logged. Render uses the record to decide
 * whether the call must be refused or must bind exactly those objects. Initialize and Destroy
 * finish by comparing the record of all objects with what the device reports alive, so a leak or
 * an early release shows at the step that caused it. DestroyAll comes last and expects nothing
 * left.
 */
#include "FaultBench.h"

#include <algorithm>
#include <cstring>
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

// Gives "{a, b}" for two names and "{}" for none, so an empty side of a mismatch is still visible
// in the message.
std::string Join(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return "{" + text + "}";
}

}  // namespace

// The pointers refer to this object's own strings and are valid only while it lives. Complete and
// LiveObjectsAreHeld both go through this list, so a new kind of held object must be added here to
// be checked.
std::array<const std::string*, 6> Holdings::All() const {
  return {&vertexBuffer, &indexBuffer, &constantBuffer, &inputLayout, &vertexShader, &pixelShader};
}

bool Holdings::Complete() const {
  const auto names = All();
  return std::none_of(names.begin(), names.end(), [](const std::string* name) { return name->empty(); });
}

// The index returned is a position in the vector, and it stays right only until an object before
// it is destroyed.
size_t FaultBench::AddObject() {
  objects_.push_back({library_.Create(), {}});
  return objects_.size() - 1;
}

bool FaultBench::NewBuffers(size_t firstCreation, Holdings& held) const {
  const std::vector<BufferCreation>& creations = device_.BufferCreations();
  // The count before the call marks where the new entries start: with 12 buffers logged earlier,
  // exactly 15 must be logged now.
  if (creations.size() != firstCreation + 3) return false;
  for (size_t i = firstCreation; i < creations.size(); ++i) {
    switch (creations[i].desc.BindFlags) {
      case D3D10_BIND_VERTEX_BUFFER: held.vertexBuffer = creations[i].created; break;
      case D3D10_BIND_INDEX_BUFFER: held.indexBuffer = creations[i].created; break;
      case D3D10_BIND_CONSTANT_BUFFER: held.constantBuffer = creations[i].created; break;
      default: return false;
    }
  }
  // Three creations could still be two of one kind and none of another. This catches that,
  // provided the caller passed in an empty record.
  return !held.vertexBuffer.empty() && !held.indexBuffer.empty() && !held.constantBuffer.empty();
}

::testing::AssertionResult FaultBench::Initialize(size_t index, const FaultPoint* fault, HRESULT hr) {
  Object& object = objects_.at(index);
  const size_t buffers = device_.BufferCreations().size();
  const size_t layouts = device_.InputLayoutCreations().size();
  const size_t vertexShaders = device_.VertexShaderCreations().size();
  const size_t pixelShaders = device_.PixelShaderCreations().size();
  // The fault counts calls from now, while the device counts them from its start: after 3
  // CreateBuffer calls, a fault on the 2nd is armed for call 5.
  if (fault) device_.FailCall(fault->method, device_.CallCount(fault->method) + fault->nth, hr);

  const HRESULT result = object.plugin->Initialize(&device_);
  const HRESULT expected = fault ? hr : S_OK;
  if (result != expected)
    return ::testing::AssertionFailure() << "Initialize returned " << Hex(result) << ", expected " << Hex(expected);
  // A fault that never fired would otherwise stay armed and could strike a later, unrelated step.
  if (!device_.UnfiredFaults().empty())
    return ::testing::AssertionFailure() << "Initialize did not make the call " << device_.UnfiredFaults().front();

  // A failure in the buffers leaves everything as it was; a later one leaves
  // the new buffers and nothing else.
  const bool inBuffers = fault && std::strcmp(fault->method, "CreateBuffer") == 0;
  // When a buffer fails, the record is left alone, so the final check demands that the old objects
  // are still alive and that any buffers already made by this call are released.
  if (!inBuffers) {
    Holdings held;
    if (!NewBuffers(buffers, held))
      return ::testing::AssertionFailure() << "Initialize did not create one vertex, index and constant buffer";
    // After a later fault these three names stay empty, which makes the record incomplete and
    // Render expect E_FAIL.
    if (!fault) {
      held.inputLayout = LastCreatedSince(device_.InputLayoutCreations(), layouts);
      held.vertexShader = LastCreatedSince(device_.VertexShaderCreations(), vertexShaders);
      held.pixelShader = LastCreatedSince(device_.PixelShaderCreations(), pixelShaders);
    }
    // Overwriting the record drops the previous names, so the check below also fails if the
    // plug-in kept any replaced object alive.
    object.held = held;
  }
  return LiveObjectsAreHeld();
}

::testing::AssertionResult FaultBench::Render(size_t index) {
  Object& object = objects_.at(index);
  FakeTexture2D target("target", 64, 48);
  FakeShaderResourceView source("source");
  FakeSamplerState sampler("sampler");
  FakeRenderTargetView targetView("targetView");
  const size_t frameStart = device_.Calls().size();
  const unsigned draws = device_.CallCount("DrawIndexed");
  const HRESULT result = object.plugin->Render(&device_, &target, &source, &sampler, &targetView, 0, 0, 0, 0);

  const Holdings& held = object.held;
  if (!held.Complete()) {
    if (result != E_FAIL)
      return ::testing::AssertionFailure() << "Render returned " << Hex(result) << ", expected E_FAIL";
    if (device_.CallCount("DrawIndexed") != draws) return ::testing::AssertionFailure() << "a refused Render drew";
    return ::testing::AssertionSuccess();
  }
  if (result != S_OK) return ::testing::AssertionFailure() << "Render returned " << Hex(result) << ", expected S_OK";
  // These are prefixes of the device's log lines. The bracket or comma after each name keeps it
  // from matching a longer name that begins the same way, and arguments beyond the prefix are not
  // compared.
  const std::string bindings[] = {
      "IASetInputLayout(" + held.inputLayout + ")",
      "IASetVertexBuffers(0, 1, [" + held.vertexBuffer + "],",
      "IASetIndexBuffer(" + held.indexBuffer + ",",
      "VSSetShader(" + held.vertexShader + ")",
      "VSSetConstantBuffers(0, 1, [" + held.constantBuffer + "])",
      "PSSetShader(" + held.pixelShader + ")",
  };
  const std::vector<std::string> frame = device_.CallsSince(frameStart);
  for (const std::string& binding : bindings) {
    // Any position in the frame will do; the order of the bindings is not checked.
    const bool found = std::any_of(frame.begin(), frame.end(), [&](const std::string& line) {
      return line.compare(0, binding.size(), binding) == 0;
    });
    if (!found) return ::testing::AssertionFailure() << "the frame does not bind the held object: " << binding;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult FaultBench::Destroy(size_t index) {
  // Erasing destroys the plug-in object and its record together. Later objects move down one
  // place, so what was index 3 becomes 2 after erasing 2. The index must be in range, as nothing
  // here checks it.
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
  // Errors the device recorded come first, since they explain more than a mismatch of names would.
  if (!device_.Errors().empty()) return ::testing::AssertionFailure() << device_.Errors().front();
  std::set<std::string> expected;
  for (const Object& object : objects_) {
    for (const std::string* name : object.held.All()) {
      if (!name->empty()) expected.insert(*name);
    }
  }
  const std::vector<std::string> outstanding = device_.Outstanding();
  const std::set<std::string> live(outstanding.begin(), outstanding.end());
  if (live == expected) return ::testing::AssertionSuccess();
  // With a, b and c alive and b, c and d expected, unheld becomes {a}, a leak, and dead becomes
  // {d}, released too early. set_difference needs sorted input, which std::set provides.
  std::set<std::string> unheld, dead;
  std::set_difference(live.begin(), live.end(), expected.begin(), expected.end(), std::inserter(unheld, unheld.end()));
  std::set_difference(expected.begin(), expected.end(), live.begin(), live.end(), std::inserter(dead, dead.end()));
  return ::testing::AssertionFailure() << "alive but held by no object: " << Join(unheld)
                                       << "; held but released: " << Join(dead);
}

}  // namespace vistrel_test
