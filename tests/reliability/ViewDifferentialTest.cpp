// The shipped DLL's view arithmetic against the independent model over many
// random call sequences. Each sequence drives a fresh object on a recording
// device; after every Render the uploaded record must equal the model's 52
// words bit for bit.
//
// Deterministic: sequence i is generated from its own seed, derived from the
// base seed (kBaseSeed, or VISTREL_SEED from the environment) and i. A
// mismatch prints both seeds and every call of the sequence up to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "Random.h"
#include "RecordingDevice.h"
#include "ReferenceViewMath.h"
#include "ViewInputs.h"

namespace vistrel_test {
namespace {

using reference::Bits;
using reference::FromBits;

// Random calls go to the plug-in and to the reference model side by side, and the two are compared
// at each accepted Render. The test loop gives each index its own seed and Sequence, whose Run
// draws Operations and passes them to Apply. Apply records the call, then carries it out on the
// plug-in and, where the call has a modelled effect, on model_. CheckRender puts any disagreement
// in failure_, which makes Run stop and return the call history. Totals accumulates over all
// sequences and decides when the loop ends.
constexpr uint64_t kBaseSeed = 0x5EED0F1E57AB1E55ull;
constexpr unsigned kSetViewParamsCalls = 400000;
constexpr int kMismatchesShown = 3;

// Base 0 lets strtoull read the 0x form that a failure prints as well as decimal. Text that is not
// a number gives seed 0.
uint64_t BaseSeed() {
  const char* text = std::getenv("VISTREL_SEED");
  return text ? std::strtoull(text, nullptr, 0) : kBaseSeed;
}

// The Next64 pass keeps neighbouring sequences apart. With base 0 the unmixed seeds would be
// successive states of one generator, so sequence 1 would repeat sequence 0's draws shifted by
// one.
uint64_t SequenceSeed(uint64_t base, unsigned index) {
  return Random(base ^ (0x9E3779B97F4A7C15ull * (index + 1))).Next64();
}

// One call with its arguments, kept for the report. Floats are held as bit patterns so that NaN
// payloads and the sign of zero survive.
struct Operation {
  enum Kind { kInitialize, kSetImageSize, kSetViewParams, kRender, kReserved } kind;
  uint32_t first = 0, second = 0;  // zoom bits, or width and height
  int32_t x = 0, y = 0, dragState = 0;
  uint32_t parameterBits = 0;
  uint8_t hostFlag = 0;
};

// Gives both forms, as in "0x3F800000 (1)", because the decimal text alone does not show a NaN's
// payload.
std::string FloatText(uint32_t bits) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%08X (%.9g)", static_cast<unsigned>(bits), static_cast<double>(FromBits(bits)));
  return text;
}

std::string Describe(const Operation& op) {
  std::ostringstream text;
  switch (op.kind) {
    case Operation::kInitialize: text << "Initialize"; break;
    case Operation::kReserved: text << "ReservedA, ReservedB"; break;
    case Operation::kSetImageSize: text << "SetImageSize(" << op.first << ", " << op.second << ")"; break;
    case Operation::kRender: text << "Render into " << op.first << " x " << op.second; break;
    case Operation::kSetViewParams:
      // hostFlag is widened to unsigned because a stream would print a uint8_t as a character.
      text << "SetViewParams(" << FloatText(op.first) << ", " << unsigned{op.hostFlag} << ", " << op.x << ", " << op.y
           << ", " << op.dragState << ", " << FloatText(op.parameterBits) << ")";
      break;
  }
  return text.str();
}

struct Totals {
  unsigned sequences = 0, setViewParamsCalls = 0, renders = 0, refusedRenders = 0;
};

// Runs one random sequence; returns "" or what went wrong, with the calls
// that led to it.
class Sequence {
 public:
  Sequence(const PluginLibrary& library, uint64_t seed) : random_(seed), plugin_(library.Create()) {}

  std::string Run(Totals& totals) {
    // Most objects are initialized first; the others see refused Renders,
    // which still set the target size that drags scale by.
    const unsigned initializeAt = random_.OneIn(6) ? random_.Below(8) : 0;
    // From 1 to 120 steps. If initializeAt lies past the last one, say 5 with 3 calls, the object
    // is never initialized and each of its Renders must be refused.
    const unsigned calls = 1 + random_.Below(120);
    for (unsigned step = 0; step < calls; ++step) {
      if (step == initializeAt) Apply({Operation::kInitialize});
      if (random_.OneIn(16)) Apply(ImageSize());
      if (random_.OneIn(32)) Apply({Operation::kReserved});
      Apply(ViewParams());
      ++totals.setViewParamsCalls;
      // The last step always renders, so the calls since the previous Render are checked too.
      if (random_.OneIn(3) || step + 1 == calls) {
        Apply(RenderOperation());
        if (!failure_.empty()) return Report();
        ++(initialized_ ? totals.renders : totals.refusedRenders);
      }
      // Catches a failed Initialize in a step that made no Render.
      if (!failure_.empty()) return Report();
    }
    return "";
  }

 private:
  Operation ImageSize() {
    Operation op{Operation::kSetImageSize};
    op.first = ImageExtent(random_);
    op.second = random_.OneIn(4) ? op.first : ImageExtent(random_);
    return op;
  }

  // Each draw is a statement of its own, which fixes their order. As arguments of one call they
  // could be evaluated in any order, and a seed would not replay the same everywhere.
  Operation ViewParams() {
    Operation op{Operation::kSetViewParams};
    zoomBits_ = ZoomBits(random_, zoomBits_);
    op.first = zoomBits_;
    // The model is not given this flag, so a record that varied with it would show up as a
    // mismatch.
    op.hostFlag = static_cast<uint8_t>(random_.Next32());
    op.x = lastX_ = CursorPosition(random_, lastX_);
    op.y = lastY_ = CursorPosition(random_, lastY_);
    op.dragState = DragState(random_);
    op.parameterBits = random_.Next32();
    return op;
  }

  Operation RenderOperation() {
    // Two Renders in three keep the previous target size, so drags also run against an unchanged
    // target.
    if (random_.OneIn(3)) {
      targetWidth_ = ImageExtent(random_);
      targetHeight_ = random_.OneIn(4) ? targetWidth_ : ImageExtent(random_);
    }
    Operation op{Operation::kRender};
    op.first = targetWidth_;
    op.second = targetHeight_;
    return op;
  }

  void Apply(const Operation& op) {
    // Recorded before the call is made, so the report includes the call that failed.
    history_.push_back(op);
    switch (op.kind) {
      case Operation::kInitialize:
        if (plugin_->Initialize(&device_) != S_OK) failure_ = "Initialize failed";
        initialized_ = true;
        break;
      case Operation::kReserved:
        // Nothing changes in the model here: later records must come out as if these two calls had
        // not been made.
        plugin_->ReservedA();
        plugin_->ReservedB();
        break;
      case Operation::kSetImageSize:
        plugin_->SetImageSize(op.first, op.second);
        model_.sourceWidth = op.first;
        model_.sourceHeight = op.second;
        break;
      case Operation::kSetViewParams:
        plugin_->SetViewParams(FromBits(op.first), op.hostFlag, op.x, op.y, op.dragState, FromBits(op.parameterBits));
        reference::SetViewParams(model_, FromBits(op.first), op.x, op.y, op.dragState, FromBits(op.parameterBits));
        break;
      case Operation::kRender:
        // Set even when the Render will be refused, since later drags scale by this size.
        model_.targetWidth = op.first;
        model_.targetHeight = op.second;
        CheckRender(op);
        break;
    }
  }

  void CheckRender(const Operation& op) {
    FakeTexture2D target("target", op.first, op.second);
    FakeShaderResourceView source("source");
    FakeSamplerState sampler("sampler");
    FakeRenderTargetView targetView("targetView");
    // The device keeps its uploads from earlier Renders, so only the growth of the list tells what
    // this one did.
    const size_t uploads = device_.Uploads().size();
    const HRESULT hr = plugin_->Render(&device_, &target, &source, &sampler, &targetView, 0, 0, 0, 0);
    if (!initialized_) {
      if (hr != E_FAIL || device_.Uploads().size() != uploads) failure_ = "Render before Initialize did not refuse";
      return;
    }
    // 208 bytes are 52 words of 4. The count is tested before back(), which needs a list that is
    // not empty.
    if (hr != S_OK || device_.Uploads().size() != uploads + 1 || device_.Uploads().back().bytes.size() != 208) {
      failure_ = "Render did not upload one 208-byte record";
      return;
    }
    // Compared as integers: as floats, +0 and -0 would pass as equal and two identical NaNs as
    // different.
    uint32_t actual[52];
    std::memcpy(actual, device_.Uploads().back().bytes.data(), sizeof actual);
    uint32_t expected[52];
    reference::Record(model_, expected);
    std::ostringstream words;
    for (int i = 0; i < 52; ++i) {
      if (actual[i] != expected[i])
        words << "  word " << i << ": DLL " << FloatText(actual[i]) << ", model " << FloatText(expected[i]) << "\n";
    }
    if (!words.str().empty()) failure_ = "record differs from the model:\n" + words.str();
  }

  std::string Report() const {
    std::ostringstream text;
    text << failure_ << "after these calls on a new object:\n";
    for (size_t i = 0; i < history_.size(); ++i) text << "  " << i << ": " << Describe(history_[i]) << "\n";
    return text.str();
  }

  Random random_;
  RecordingDevice device_;  // before the object, which it outlives
  PluginPtr plugin_;
  reference::View model_;
  std::vector<Operation> history_;
  std::string failure_;
  bool initialized_ = false;
  // The bits of 1.0f, the zoom in use until ZoomBits first picks another.
  uint32_t zoomBits_ = 0x3F800000u;
  int32_t lastX_ = 0, lastY_ = 0;
  uint32_t targetWidth_ = 640, targetHeight_ = 480;
};

TEST(ViewDifferential, RandomSequencesMatchTheModelBitForBit) {
  const PluginLibrary library;
  const uint64_t base = BaseSeed();
  Totals totals;
  unsigned mismatches = 0;
  // The quota counts calls, not sequences. Each sequence adds at least one call even when it
  // fails, so the loop ends; the last may overshoot by up to 119.
  for (unsigned index = 0; totals.setViewParamsCalls < kSetViewParamsCalls; ++index) {
    const uint64_t seed = SequenceSeed(base, index);
    const std::string failure = Sequence(library, seed).Run(totals);
    ++totals.sequences;
    if (failure.empty()) continue;
    // Failures past the first few are only counted; the check after the loop reports their number.
    if (++mismatches <= kMismatchesShown) {
      ADD_FAILURE() << "base seed 0x" << std::hex << base << ", sequence " << std::dec << index << " (seed 0x"
                    << std::hex << seed << std::dec << "): " << failure;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "sequences that went wrong";
  std::cout << "base seed 0x" << std::hex << base << std::dec << ": " << totals.sequences << " sequences, "
            << totals.setViewParamsCalls << " SetViewParams calls, " << totals.renders << " Renders compared, "
            << totals.refusedRenders << " refused before Initialize\n";
  RecordProperty("sequences", static_cast<int>(totals.sequences));
  RecordProperty("set_view_params_calls", static_cast<int>(totals.setViewParamsCalls));
  RecordProperty("renders_compared", static_cast<int>(totals.renders));
}

}  // namespace
}  // namespace vistrel_test
