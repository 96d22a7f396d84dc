// Render: one frame of the source image through the quad.
#include "plugin/Vistrel.h"
#include "render/QuadGeometry.h"

namespace vistrel {

HRESULT Vistrel::Render(ID3D10Device* device, ID3D10Texture2D* target, ID3D10ShaderResourceView* source,
                        ID3D10SamplerState* sampler, ID3D10RenderTargetView* targetView, uint32_t, uint32_t,
                        uint32_t, uint32_t) {
  // Remembered even when the frame is refused: later drags scale by it.
  target->GetDesc(&targetDesc);
  // The shaders and layout are null before the first successful Initialize and after one that
  // failed while loading them.
  if (!vertexBuffer || !indexBuffer || !vertexShader || !pixelShader || !constantBuffer || !inputLayout) {
    return E_FAIL;
  }
  // Needs the target size stored above. For an 800x600 source, a 1920x1080 target and zoom 1, the
  // x scale is (4/3) / (16/9) = 0.75 and the y scale 1.
  FillViewConstants();
  device->UpdateSubresource(constantBuffer.Get(), 0, nullptr, &constants, 0, 0);
  return DrawQuad(device, target, source, sampler, targetView);
}

HRESULT Vistrel::DrawQuad(ID3D10Device* device, ID3D10Texture2D* target, ID3D10ShaderResourceView* source,
                          ID3D10SamplerState* sampler, ID3D10RenderTargetView* targetView) {
  D3D10_TEXTURE2D_DESC desc;
  target->GetDesc(&desc);
  const D3D10_VIEWPORT viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
  device->RSSetViewports(1, &viewport);

  // Shows wherever the quad does not reach, such as the bars beside an image narrower than the
  // target.
  const FLOAT opaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  device->ClearRenderTargetView(targetView, opaqueBlack);

  device->IASetInputLayout(inputLayout.Get());
  ID3D10Buffer* const vertexBuffers[1] = {vertexBuffer.Get()};
  const UINT strides[1] = {sizeof(QuadVertex)};
  const UINT offsets[1] = {0};
  device->IASetVertexBuffers(0, 1, vertexBuffers, strides, offsets);
  // The format must match the uint16_t indices that BuildQuadGeometry writes.
  device->IASetIndexBuffer(indexBuffer.Get(), DXGI_FORMAT_R16_UINT, 0);
  device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

  ID3D10Buffer* const constantBuffers[1] = {constantBuffer.Get()};
  device->VSSetShader(vertexShader.Get());
  device->VSSetConstantBuffers(0, 1, constantBuffers);
  device->PSSetShader(pixelShader.Get());
  ID3D10ShaderResourceView* const sources[1] = {source};
  device->PSSetShaderResources(0, 1, sources);
  ID3D10SamplerState* const samplers[1] = {sampler};
  device->PSSetSamplers(0, 1, samplers);
  device->PSSetConstantBuffers(0, 1, constantBuffers);

  ID3D10RenderTargetView* const targetViews[1] = {targetView};
  device->OMSetRenderTargets(1, targetViews, nullptr);
  // Rasterizer, blend and depth-stencil states are not set here, so the draw uses those already
  // bound on the device. DrawIndexed returns nothing, so S_OK means only that the calls were
  // issued.
  device->DrawIndexed(indexCount, 0, 0);
  return S_OK;
}

}  // namespace vistrel
