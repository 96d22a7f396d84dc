// The plug-in's frame without the plug-in: the same device calls as its
// Render, made on the objects its last Render left bound. Drawn as often as
// the plug-in's frames, it shows what the device itself grows by per frame.
#pragma once

#include <d3d10.h>

#include "HardwareDevice.h"

namespace vistrel_test {

class BoundFrame {
 public:
  explicit BoundFrame(ID3D10Device* device) : device_(device) {
    device->IAGetInputLayout(&layout_);
    device->IAGetVertexBuffers(0, 1, &vertexBuffer_, &stride_, &offset_);
    device->IAGetIndexBuffer(&indexBuffer_, &indexFormat_, &indexOffset_);
    device->VSGetShader(&vertexShader_);
    device->VSGetConstantBuffers(0, 1, &constantBuffer_);
    device->PSGetShader(&pixelShader_);
    device->PSGetShaderResources(0, 1, &source_);
    device->PSGetSamplers(0, 1, &sampler_);
    device->OMGetRenderTargets(1, &targetView_, nullptr);
    UINT count = 1;
    device->RSGetViewports(&count, &viewport_);
  }

  void Draw() {
    ID3D10Device* d = device_;
    d->UpdateSubresource(constantBuffer_.Get(), 0, nullptr, record_, 0, 0);
    d->RSSetViewports(1, &viewport_);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    d->ClearRenderTargetView(targetView_.Get(), black);
    d->IASetInputLayout(layout_.Get());
    ID3D10Buffer* vertexBuffers[] = {vertexBuffer_.Get()};
    d->IASetVertexBuffers(0, 1, vertexBuffers, &stride_, &offset_);
    d->IASetIndexBuffer(indexBuffer_.Get(), indexFormat_, indexOffset_);
    d->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    d->VSSetShader(vertexShader_.Get());
    ID3D10Buffer* constantBuffers[] = {constantBuffer_.Get()};
    d->VSSetConstantBuffers(0, 1, constantBuffers);
    d->PSSetShader(pixelShader_.Get());
    ID3D10ShaderResourceView* sources[] = {source_.Get()};
    d->PSSetShaderResources(0, 1, sources);
    ID3D10SamplerState* samplers[] = {sampler_.Get()};
    d->PSSetSamplers(0, 1, samplers);
    d->PSSetConstantBuffers(0, 1, constantBuffers);
    ID3D10RenderTargetView* targets[] = {targetView_.Get()};
    d->OMSetRenderTargets(1, targets, nullptr);
    d->DrawIndexed(6, 0, 0);
  }

 private:
  ID3D10Device* device_;
  ComPtr<ID3D10InputLayout> layout_;
  ComPtr<ID3D10Buffer> vertexBuffer_, indexBuffer_, constantBuffer_;
  UINT stride_ = 0, offset_ = 0, indexOffset_ = 0;
  DXGI_FORMAT indexFormat_ = DXGI_FORMAT_UNKNOWN;
  ComPtr<ID3D10VertexShader> vertexShader_;
  ComPtr<ID3D10PixelShader> pixelShader_;
  ComPtr<ID3D10ShaderResourceView> source_;
  ComPtr<ID3D10SamplerState> sampler_;
  ComPtr<ID3D10RenderTargetView> targetView_;
  D3D10_VIEWPORT viewport_ = {};
  float record_[52] = {};  // the 208-byte record's size; its values do not matter here
};

}  // namespace vistrel_test
