// The plug-in object: one source image drawn as a fitted, zoomed and panned
// quad on the host's Direct3D 10 device.
#pragma once

#include <d3d10.h>
#include <wrl/client.h>

#include <cstddef>
#include <cstdint>

#include "RenderingPipelinePlugin.h"
#include "view/ViewConstants.h"

namespace vistrel {

class Vistrel final : public IRenderingPipelinePlugin {
 public:
  Vistrel();
  Vistrel(const Vistrel&) = delete;
  Vistrel& operator=(const Vistrel&) = delete;

  // Objects take their memory straight from the C runtime. The allocation
  // function does not throw, so when memory runs out `new Vistrel()` is null
  // at once and no constructor runs.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* memory) noexcept;

  void ReservedA() override;
  HRESULT Initialize(ID3D10Device* device) override;
  HRESULT Render(ID3D10Device* device, ID3D10Texture2D* target, ID3D10ShaderResourceView* source,
                 ID3D10SamplerState* sampler, ID3D10RenderTargetView* targetView, uint32_t reserved0,
                 uint32_t reserved1, uint32_t reserved2, uint32_t reserved3) override;
  void ReservedB() override;
  void SetViewParams(float zoom, uint8_t hostFlag, int32_t cursorX, int32_t cursorY,
                     int32_t dragState, float shaderParameter) override;
  void SetImageSize(uint32_t width, uint32_t height) override;

#if defined(_MSC_VER)
  ~Vistrel() override;
#else
  void* ScalarDeletingDestructor(unsigned int flags) override;
  ~Vistrel();
#endif

 private:
  template <typename T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  HRESULT CreateQuadBuffers(ID3D10Device* device);
  // The vertex shader's file is read from `path`; the pixel shader's from
  // the same folder.
  static HRESULT LoadVertexShader(ID3D10Device* device, const wchar_t* path,
                                  const D3D10_INPUT_ELEMENT_DESC (&elements)[2], ComPtr<ID3D10InputLayout>& layout,
                                  ComPtr<ID3D10VertexShader>& shader);
  static HRESULT LoadPixelShader(ID3D10Device* device, const wchar_t* vertexShaderPath,
                                 ComPtr<ID3D10PixelShader>& shader);
  HRESULT DrawQuad(ID3D10Device* device, ID3D10Texture2D* target, ID3D10ShaderResourceView* source,
                   ID3D10SamplerState* sampler, ID3D10RenderTargetView* targetView);
  void FillViewConstants();
  void ReleaseAll();

  // Declaration order is the object's layout, kept as the host knows it.
  float zoom = 0.0f;
  uint32_t indexCount = 0;
  ComPtr<ID3D10InputLayout> inputLayout;
  ComPtr<ID3D10Buffer> constantBuffer;
  ComPtr<ID3D10Buffer> indexBuffer;
  ComPtr<ID3D10Buffer> vertexBuffer;
  ViewConstants constants = {};
  ComPtr<ID3D10VertexShader> vertexShader;
  ComPtr<ID3D10PixelShader> pixelShader;
  D3D10_TEXTURE2D_DESC targetDesc = {};
  uint32_t sourceWidth = 0;
  uint32_t sourceHeight = 0;
  int32_t lastCursorX = 0;
  int32_t lastCursorY = 0;
  float panX = 0.0f;
  float panY = 0.0f;
};

}  // namespace vistrel
