// What Initialize asks of the device: the six creation calls in order, the
// buffers' descriptions and initial bytes, the input elements, and the shader
// files' bytes handed over whole.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "PluginOnDevice.h"
#include "TestFiles.h"

namespace vistrel_test {
namespace {

// Emits the low byte first: LittleEndian(0x0102, 2) gives 02 01. The size must not exceed 4, since
// shifting a 32-bit value by 32 or more is undefined.
Bytes LittleEndian(uint32_t value, int size) {
  Bytes bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}

// Copies each float's bit pattern instead of converting its value: 1.0f is 0x3F800000 and becomes
// 00 00 80 3F. The comparison with the uploaded bytes is therefore exact.
Bytes FloatBytes(std::initializer_list<float> values) {
  Bytes bytes;
  for (float value : values) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const Bytes word = LittleEndian(bits, 4);
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  return bytes;
}

// Two bytes per index, to match the DXGI_FORMAT_R16_UINT that FrameCalls expects at
// IASetIndexBuffer: index 2 becomes 02 00.
Bytes IndexBytes(std::initializer_list<uint16_t> values) {
  Bytes bytes;
  for (uint16_t value : values) {
    const Bytes half = LittleEndian(value, 2);
    bytes.insert(bytes.end(), half.begin(), half.end());
  }
  return bytes;
}

// x, y, z, u, v of the quad's four corners.
const Bytes kVertexBytes = FloatBytes({1, 1, 0, 0, 0, -1, 1, 0, 1, 0, -1, -1, 0, 1, 1, 1, -1, 0, 0, 1});
// Two triangles sharing the diagonal from corner 0 (1, 1) to corner 2 (-1, -1). Both run the same
// way round, so culling treats them alike.
const Bytes kIndexBytes = IndexBytes({0, 1, 2, 0, 2, 3});

// Reads the file beside the test executable, so expected sizes and bytes follow the shaders
// actually built instead of being fixed here.
Bytes ShaderFile(const wchar_t* name) { return ReadFileBytes(JoinPath(ExecutableDirectory(), name)); }

::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // When one array is a prefix of the other, i ends at the shorter length: 12 bytes that match the
  // start of 80 are reported as different at byte 12.
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first different at byte " << i;
}

// Compares the device's entire log as one list, so an extra, missing or reordered call fails. The
// numbers in names such as Buffer#3 count per kind, which is why the layout and both shaders are
// each #1.
TEST(Creation, MakesTheSixObjectsInOrderAndCallsNothingElse) {
  const std::string vertexSize = std::to_string(ShaderFile(L"GeneralVertexShader.cso").size());
  const std::string pixelSize = std::to_string(ShaderFile(L"GeneralPixelShader.cso").size());
  PluginOnDevice p;
  ASSERT_EQ(p.Initialize(), S_OK);
  EXPECT_EQ(p.device.Calls(),
            (std::vector<std::string>{
                "CreateBuffer({80, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0}, {<80 bytes>, 0, 0})"
                " -> Buffer#1",
                "CreateBuffer({12, D3D10_USAGE_DEFAULT, D3D10_BIND_INDEX_BUFFER, 0, 0}, {<12 bytes>, 0, 0})"
                " -> Buffer#2",
                "CreateBuffer({208, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0}, null) -> Buffer#3",
                "CreateInputLayout([{POSITION, 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},"
                " {TEXCOORD, 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0}], 2, <" +
                    vertexSize + " bytes>, " + vertexSize + ") -> InputLayout#1",
                "CreateVertexShader(<" + vertexSize + " bytes>, " + vertexSize + ") -> VertexShader#1",
                "CreatePixelShader(<" + pixelSize + " bytes>, " + pixelSize + ") -> PixelShader#1",
            }));
}

// hasInitialData is kept apart from initialBytes because an empty array alone would not tell a
// null data pointer from data of no bytes.
struct ExpectedBuffer {
  const char* role;
  UINT byteWidth;
  UINT bindFlags;
  bool hasInitialData;
  Bytes initialBytes;
};

// The sizes follow from the contents: 4 corners * 5 floats * 4 bytes = 80, and 6 indices * 2 bytes
// = 12. The constant buffer's 208 is 13 * 16, as Direct3D 10 wants a multiple of 16. It gets no
// initial data, because each frame uploads the record before drawing.
TEST(Creation, BuffersHoldTheQuadAndRoomForTheRecord) {
  const ExpectedBuffer expected[] = {
      {"vertex", 80, D3D10_BIND_VERTEX_BUFFER, true, kVertexBytes},
      {"index", 12, D3D10_BIND_INDEX_BUFFER, true, kIndexBytes},
      {"constant", 208, D3D10_BIND_CONSTANT_BUFFER, false, {}},
  };
  PluginOnDevice p;
  ASSERT_EQ(p.Initialize(), S_OK);
  const std::vector<BufferCreation>& made = p.device.BufferCreations();
  // Must stop the test on a mismatch, since the loop indexes three entries.
  ASSERT_EQ(made.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].role);
    const BufferCreation& buffer = made[i];
    EXPECT_EQ(buffer.desc.ByteWidth, expected[i].byteWidth);
    EXPECT_EQ(buffer.desc.Usage, D3D10_USAGE_DEFAULT);
    EXPECT_EQ(buffer.desc.BindFlags, expected[i].bindFlags);
    EXPECT_EQ(buffer.desc.CPUAccessFlags, 0u);
    EXPECT_EQ(buffer.desc.MiscFlags, 0u);
    EXPECT_EQ(buffer.hasInitialData, expected[i].hasInitialData);
    EXPECT_TRUE(SameBytes(buffer.initialBytes, expected[i].initialBytes));
    EXPECT_EQ(buffer.sysMemPitch, 0u);
    EXPECT_EQ(buffer.sysMemSlicePitch, 0u);
  }
}

using ElementFields = std::tuple<std::string, UINT, DXGI_FORMAT, UINT, UINT, D3D10_INPUT_CLASSIFICATION, UINT>;

// Packs the seven fields into a tuple so that one comparison covers them all. The semantic name is
// held as a std::string, so it is compared by text and not by address.
ElementFields Fields(const InputElement& e) {
  return {e.semanticName, e.semanticIndex, e.format, e.inputSlot, e.alignedByteOffset, e.inputSlotClass,
          e.instanceDataStepRate};
}

// TEXCOORD starts at byte 12, right after the three 4-byte floats of POSITION. With its two floats
// a vertex takes 20 bytes, the stride FrameCalls expects at IASetVertexBuffers.
TEST(Creation, InputLayoutReadsPositionThenTexcoordOfSlotZero) {
  PluginOnDevice p;
  ASSERT_EQ(p.Initialize(), S_OK);
  ASSERT_EQ(p.device.InputLayoutCreations().size(), 1u);
  const InputLayoutCreation& layout = p.device.InputLayoutCreations()[0];
  // numElements is the count passed to the call and elements holds what was recorded. The second
  // check also guards the indexing below.
  EXPECT_EQ(layout.numElements, 2u);
  ASSERT_EQ(layout.elements.size(), 2u);
  EXPECT_EQ(Fields(layout.elements[0]),
            ElementFields("POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0));
  EXPECT_EQ(Fields(layout.elements[1]),
            ElementFields("TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0));
}

TEST(Creation, ShaderFilesReachTheDeviceWhole) {
  const Bytes vertexFile = ShaderFile(L"GeneralVertexShader.cso");
  const Bytes pixelFile = ShaderFile(L"GeneralPixelShader.cso");
  // Two empty arrays compare equal, so without these checks missing files could let the
  // comparisons below pass without proving anything.
  ASSERT_FALSE(vertexFile.empty());
  ASSERT_FALSE(pixelFile.empty());
  // If both files were the same, handing the device the wrong one for a stage would go unnoticed.
  ASSERT_NE(vertexFile, pixelFile);
  PluginOnDevice p;
  ASSERT_EQ(p.Initialize(), S_OK);
  ASSERT_EQ(p.device.InputLayoutCreations().size(), 1u);
  ASSERT_EQ(p.device.VertexShaderCreations().size(), 1u);
  ASSERT_EQ(p.device.PixelShaderCreations().size(), 1u);

  const InputLayoutCreation& layout = p.device.InputLayoutCreations()[0];
  // The length argument is checked apart from the recorded bytes, here and for both shaders.
  EXPECT_EQ(layout.byteCodeLength, vertexFile.size());
  EXPECT_TRUE(SameBytes(layout.byteCode, vertexFile)) << "the input signature is the vertex shader file";
  const ShaderCreation& vertex = p.device.VertexShaderCreations()[0];
  EXPECT_EQ(vertex.byteCodeLength, vertexFile.size());
  EXPECT_TRUE(SameBytes(vertex.byteCode, vertexFile));
  const ShaderCreation& pixel = p.device.PixelShaderCreations()[0];
  EXPECT_EQ(pixel.byteCodeLength, pixelFile.size());
  EXPECT_TRUE(SameBytes(pixel.byteCode, pixelFile));
}

}  // namespace
}  // namespace vistrel_test
