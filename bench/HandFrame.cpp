/*
 * Draws one frame straight on the device from the state kept in a HandFrame. CreateHandObjects
 * must have filled its objects and the view needs its source size before the first call. Device
 * calls return nothing that is checked here.
 */
#include "HandFrame.h"

namespace vistrel_bench {

void DrawHandFrame(HandFrame& frame, ID3D10Device* device, ID3D10Texture2D* target,
                   ID3D10ShaderResourceView* source, ID3D10SamplerState* sampler,
                   ID3D10RenderTargetView* targetView) {
  D3D10_TEXTURE2D_DESC desc;
  target->GetDesc(&desc);
  // Stored anew each frame, since both the record below and the next drag divide by the target's
  // size.
  frame.view.targetWidth = desc.Width;
  frame.view.targetHeight = desc.Height;
  HandFillRecord(frame.view, frame.record);

  const HandObjects& o = frame.objects;
  ID3D10Buffer* const constantBuffer = o.constantBuffer.Get();
  ID3D10Buffer* const vertexBuffer = o.vertexBuffer.Get();
  const UINT stride = kHandVertexStride;
  const UINT offset = 0;
  const D3D10_VIEWPORT viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
  const FLOAT black[4] = {0.0f, 0.0f, 0.0f, 1.0f};

  // The null box replaces the whole buffer, as Direct3D 10 requires for constant buffers. This is
  // the first of the fifteen calls that the null-device section checks against the plug-in's.
  device->UpdateSubresource(constantBuffer, 0, nullptr, &frame.record, 0, 0);
  device->RSSetViewports(1, &viewport);
  device->ClearRenderTargetView(targetView, black);
  device->IASetInputLayout(o.inputLayout.Get());
  device->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
  device->IASetIndexBuffer(o.indexBuffer.Get(), DXGI_FORMAT_R16_UINT, 0);
  device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  device->VSSetShader(o.vertexShader.Get());
  device->VSSetConstantBuffers(0, 1, &constantBuffer);
  device->PSSetShader(o.pixelShader.Get());
  device->PSSetShaderResources(0, 1, &source);
  device->PSSetSamplers(0, 1, &sampler);
  device->PSSetConstantBuffers(0, 1, &constantBuffer);
  device->OMSetRenderTargets(1, &targetView, nullptr);
  device->DrawIndexed(kHandIndexCount, 0, 0);
}

}  // namespace vistrel_bench
