// Render on a recording device: refused before Initialize, otherwise the
// record uploaded first and then the whole frame's calls, with the record's
// bytes equal to the view model's for each frame's own target.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PluginOnDevice.h"
#include "ReferenceViewMath.h"

namespace vistrel_test {
namespace {

// Each count must be back at one, so a reference taken during Render has to be released before it
// returns. For the device this also covers Initialize: the plug-in may not keep a reference to it.
void ExpectBorrowedUntouched(const Borrowed& borrowed, const RecordingDevice& device) {
  EXPECT_EQ(borrowed.target.RefCount(), 1);
  EXPECT_EQ(borrowed.source.RefCount(), 1);
  EXPECT_EQ(borrowed.sampler.RefCount(), 1);
  EXPECT_EQ(borrowed.targetView.RefCount(), 1);
  EXPECT_EQ(device.RefCount(), 1) << "the device";
}

// Compares the log from the device's construction on, not just this frame's part, so creating the
// plug-in object must not have called the device either.
TEST(Frame, BeforeInitializeOnlyReadsTheTarget) {
  PluginOnDevice p;
  Borrowed borrowed(p.device, 640, 480);
  const Frame frame = p.Render(borrowed);
  EXPECT_EQ(frame.result, E_FAIL);
  EXPECT_EQ(p.device.Calls(), RefusedFrameCalls());
  EXPECT_TRUE(p.device.Uploads().empty());
  ExpectBorrowedUntouched(borrowed, p.device);
}

TEST(Frame, UploadsTheRecordThenBindsAndDrawsTheQuad) {
  PluginOnDevice p;
  ASSERT_EQ(p.Initialize(), S_OK);
  Borrowed borrowed(p.device, 640, 480);
  const Frame frame = p.Render(borrowed);
  EXPECT_EQ(frame.result, S_OK);
  EXPECT_EQ(frame.calls, FrameCalls(MadeByInitialize(1), 640, 480));
  ExpectBorrowedUntouched(borrowed, p.device);
  // Binding and drawing must leave the plug-in's own six objects with the single reference they
  // had after Initialize.
  for (const std::string& name : MadeByInitialize(1).All()) EXPECT_EQ(p.device.RefCount(name), 1) << name;
}

struct FrameStep {
  UINT width, height;
  float zoom;
  int32_t cursorX, cursorY, dragState;
  float shaderParameter;
};

// Successive frames into targets of other sizes, with the view changed in
// between; the drags move by the size of the frame before.
const FrameStep kFrames[] = {
    {640, 480, 1.0f, 0, 0, 0, 0.5f},
    {1920, 1080, 2.0f, 10, 20, 0, -3.25f},
    {300, 900, 2.0f, 40, -30, 1, 1e-20f},
    {1, 1, 3.0f, 45, -20, 1, std::numeric_limits<float>::infinity()},
    {4096, 16, 0.5f, 45, -20, 0, -0.0f},
    {0xFFFFFFFFu, 7, 1.5f, 0, 0, 1, 0x1p-149f},
};

TEST(Frame, EachFrameUploadsTheRecordForItsOwnTarget) {
  PluginOnDevice p;
  ASSERT_EQ(p.Initialize(), S_OK);
  p.plugin->SetImageSize(640, 360);
  reference::View model;
  model.sourceWidth = 640;
  model.sourceHeight = 360;
  size_t uploads = 0;
  for (const FrameStep& step : kFrames) {
    SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
    // The view is set before the model learns the new target size, so a drag is measured against
    // the previous frame. In the third step the cursor moves by (30, -50) while the model still
    // holds 1920 x 1080, not 300 x 900.
    p.plugin->SetViewParams(step.zoom, 0, step.cursorX, step.cursorY, step.dragState, step.shaderParameter);
    reference::SetViewParams(model, step.zoom, step.cursorX, step.cursorY, step.dragState, step.shaderParameter);
    model.targetWidth = step.width;
    model.targetHeight = step.height;

    const Frame frame = p.Render(step.width, step.height);
    ASSERT_EQ(frame.result, S_OK);
    EXPECT_EQ(frame.calls, FrameCalls(MadeByInitialize(1), step.width, step.height));
    // Exactly one more upload per frame. This also makes back() the record of this frame.
    ASSERT_EQ(p.device.Uploads().size(), ++uploads);
    const Upload& upload = p.device.Uploads().back();
    ASSERT_EQ(upload.bytes.size(), 208u);

    // Compares the 208 / 4 = 52 words as bits, not as floats: -0.0f and 0.0f would otherwise count
    // as equal, and a NaN would never match itself.
    uint32_t words[52];
    std::memcpy(words, upload.bytes.data(), sizeof words);
    uint32_t expected[52];
    reference::Record(model, expected);
    for (int i = 0; i < 52; ++i) EXPECT_EQ(words[i], expected[i]) << "byte " << 4 * i;
    // Word 49 is checked against the step itself, so this holds independently of how the model
    // builds its record.
    EXPECT_EQ(words[196 / 4], reference::Bits(step.shaderParameter)) << "the shader parameter at byte 196";
  }
}

}  // namespace
}  // namespace vistrel_test
