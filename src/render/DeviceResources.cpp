// Initialize: the quad's buffers, the input layout and the two shaders.
#include <utility>

#include "plugin/Vistrel.h"
#include "render/QuadGeometry.h"
#include "shaderfiles/ShaderFiles.h"

namespace vistrel {
namespace {

// Default usage without CPU access: the contents come from the creation data or, for the constant
// buffer, from Render's UpdateSubresource, not through Map.
D3D10_BUFFER_DESC BufferDesc(UINT byteWidth, UINT bindFlags) {
  D3D10_BUFFER_DESC desc = {};
  desc.ByteWidth = byteWidth;
  desc.Usage = D3D10_USAGE_DEFAULT;
  desc.BindFlags = bindFlags;
  return desc;
}

D3D10_SUBRESOURCE_DATA InitialData(const ByteBuffer& bytes) {
  D3D10_SUBRESOURCE_DATA data = {};
  data.pSysMem = bytes.data();
  return data;
}

HRESULT ResultOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return S_OK;
    case Outcome::kOutOfMemory:
      return E_OUTOFMEMORY;
    case Outcome::kFailed:
      break;
  }
  return E_FAIL;
}

// The bytes of the shader file at `path`: E_FAIL when it cannot be read,
// E_OUTOFMEMORY when there is no memory for them.
HRESULT ReadShaderFile(const wchar_t* path, ByteBuffer& bytes) { return ResultOf(ReadWholeFile(path, bytes)); }

}  // namespace

HRESULT Vistrel::Initialize(ID3D10Device* device) {
  HRESULT hr = CreateQuadBuffers(device);
  if (FAILED(hr)) return hr;

  vertexShader.Reset();
  pixelShader.Reset();
  inputLayout.Reset();

  const D3D10_INPUT_ELEMENT_DESC elements[2] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
  };
  // Both shader files lie beside the executable: the pixel shader's path is
  // made from the vertex shader's, so that the executable's path is asked for
  // once per call.
  WideString vertexShaderPath;
  hr = ResultOf(BuildPathBesideExecutable(L"GeneralVertexShader.cso", vertexShaderPath));
  if (FAILED(hr)) return hr;
  ComPtr<ID3D10InputLayout> newLayout;
  ComPtr<ID3D10VertexShader> newVertexShader;
  ComPtr<ID3D10PixelShader> newPixelShader;
  hr = LoadVertexShader(device, vertexShaderPath.c_str(), elements, newLayout, newVertexShader);
  if (FAILED(hr)) return hr;
  hr = LoadPixelShader(device, vertexShaderPath.c_str(), newPixelShader);
  if (FAILED(hr)) return hr;

  vertexShader = std::move(newVertexShader);
  pixelShader = std::move(newPixelShader);
  inputLayout = std::move(newLayout);
  return hr;
}

HRESULT Vistrel::CreateQuadBuffers(ID3D10Device* device) {
  ByteBuffer vertexBytes;
  ByteBuffer indexBytes;
  if (!BuildQuadGeometry(vertexBytes, indexBytes)) return E_OUTOFMEMORY;
  indexCount = kQuadIndexCount;

  const D3D10_BUFFER_DESC vertexDesc = BufferDesc(static_cast<UINT>(vertexBytes.size()), D3D10_BIND_VERTEX_BUFFER);
  const D3D10_BUFFER_DESC indexDesc = BufferDesc(static_cast<UINT>(indexBytes.size()), D3D10_BIND_INDEX_BUFFER);
  const D3D10_BUFFER_DESC constantDesc = BufferDesc(sizeof(ViewConstants), D3D10_BIND_CONSTANT_BUFFER);
  const D3D10_SUBRESOURCE_DATA vertexData = InitialData(vertexBytes);
  const D3D10_SUBRESOURCE_DATA indexData = InitialData(indexBytes);

  ComPtr<ID3D10Buffer> newVertexBuffer;
  ComPtr<ID3D10Buffer> newIndexBuffer;
  ComPtr<ID3D10Buffer> newConstantBuffer;
  HRESULT hr = device->CreateBuffer(&vertexDesc, &vertexData, &newVertexBuffer);
  if (FAILED(hr)) return hr;
  hr = device->CreateBuffer(&indexDesc, &indexData, &newIndexBuffer);
  if (FAILED(hr)) return hr;
  hr = device->CreateBuffer(&constantDesc, nullptr, &newConstantBuffer);
  if (FAILED(hr)) return hr;

  // Only now that all three exist are the previous buffers let go.
  vertexBuffer = std::move(newVertexBuffer);
  indexBuffer = std::move(newIndexBuffer);
  constantBuffer = std::move(newConstantBuffer);
  return hr;
}

HRESULT Vistrel::LoadVertexShader(ID3D10Device* device, const wchar_t* path,
                                  const D3D10_INPUT_ELEMENT_DESC (&elements)[2], ComPtr<ID3D10InputLayout>& layout,
                                  ComPtr<ID3D10VertexShader>& shader) {
  ByteBuffer byteCode;
  HRESULT hr = ReadShaderFile(path, byteCode);
  if (FAILED(hr)) return hr;

  ComPtr<ID3D10InputLayout> newLayout;
  ComPtr<ID3D10VertexShader> newShader;
  hr = device->CreateInputLayout(elements, 2, byteCode.data(), byteCode.size(), &newLayout);
  if (FAILED(hr)) return hr;
  hr = device->CreateVertexShader(byteCode.data(), byteCode.size(), &newShader);
  if (FAILED(hr)) return hr;

  layout.Swap(newLayout);
  shader.Swap(newShader);
  return hr;
}

HRESULT Vistrel::LoadPixelShader(ID3D10Device* device, const wchar_t* vertexShaderPath,
                                 ComPtr<ID3D10PixelShader>& shader) {
  WideString path;
  HRESULT hr = ResultOf(BuildPathBeside(vertexShaderPath, L"GeneralPixelShader.cso", path));
  if (FAILED(hr)) return hr;
  ByteBuffer byteCode;
  hr = ReadShaderFile(path.c_str(), byteCode);
  if (FAILED(hr)) return hr;

  ComPtr<ID3D10PixelShader> newShader;
  hr = device->CreatePixelShader(byteCode.data(), byteCode.size(), &newShader);
  if (FAILED(hr)) return hr;

  shader.Swap(newShader);
  return hr;
}

}  // namespace vistrel
