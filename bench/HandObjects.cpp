/*
 * Creates the buffers, input layout and shaders that DrawHandFrame binds. The vertex data, the
 * index data and the layout describe one format between them and have to change together.
 */
#include "HandObjects.h"

#include <cstdint>

#include "HandView.h"

namespace vistrel_bench {
namespace {

// x, y, z, u, v: u runs against x, so the view's mirrored x shows the image
// the right way round.
const float kVertices[4][5] = {{1, 1, 0, 0, 0}, {-1, 1, 0, 1, 0}, {-1, -1, 0, 1, 1}, {1, -1, 0, 0, 1}};
// Two triangles that share the diagonal from corner 0 (1, 1) to corner 2 (-1, -1).
const uint16_t kIndices[kHandIndexCount] = {0, 1, 2, 0, 2, 3};
static_assert(sizeof kVertices[0] == kHandVertexStride, "tightly packed vertices");

// With null `bytes` the buffer starts without data. Default usage lets UpdateSubresource fill it
// later, which an immutable buffer would not.
HRESULT CreateBuffer(ID3D10Device* device, UINT size, UINT bindFlags, const void* bytes,
                     ComPtr<ID3D10Buffer>& buffer) {
  D3D10_BUFFER_DESC desc = {};
  desc.ByteWidth = size;
  desc.Usage = D3D10_USAGE_DEFAULT;
  desc.BindFlags = bindFlags;
  D3D10_SUBRESOURCE_DATA data = {};
  data.pSysMem = bytes;
  return device->CreateBuffer(&desc, bytes ? &data : nullptr, buffer.ReleaseAndGetAddressOf());
}

}  // namespace

// Each step runs only if the one before succeeded. After a failure the later members still hold
// whatever they held before the call.
HRESULT CreateHandObjects(ID3D10Device* device, const ShaderBytes& shaders, HandObjects& objects) {
  // TEXCOORD starts at byte 12, after three 4-byte floats; its two floats end at byte 20, the
  // vertex stride.
  const D3D10_INPUT_ELEMENT_DESC elements[2] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
  };
  HRESULT hr = CreateBuffer(device, sizeof kVertices, D3D10_BIND_VERTEX_BUFFER, kVertices, objects.vertexBuffer);
  if (SUCCEEDED(hr)) hr = CreateBuffer(device, sizeof kIndices, D3D10_BIND_INDEX_BUFFER, kIndices, objects.indexBuffer);
  if (SUCCEEDED(hr)) {
    // No initial data: DrawHandFrame uploads the record before each draw. Its 208 bytes are 13
    // times 16, and constant buffer sizes must be multiples of 16.
    hr = CreateBuffer(device, sizeof(HandRecord), D3D10_BIND_CONSTANT_BUFFER, nullptr, objects.constantBuffer);
  }
  if (SUCCEEDED(hr)) {
    hr = device->CreateInputLayout(elements, 2, shaders.vertex.data(), shaders.vertex.size(),
                                   objects.inputLayout.ReleaseAndGetAddressOf());
  }
  if (SUCCEEDED(hr)) {
    hr = device->CreateVertexShader(shaders.vertex.data(), shaders.vertex.size(),
                                    objects.vertexShader.ReleaseAndGetAddressOf());
  }
  if (SUCCEEDED(hr)) {
    hr = device->CreatePixelShader(shaders.pixel.data(), shaders.pixel.size(),
                                   objects.pixelShader.ReleaseAndGetAddressOf());
  }
  return hr;
}

}  // namespace vistrel_bench
