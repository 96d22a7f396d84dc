// What the plug-in draws into, and the drawing: a render target, the headless
// one and its read-back, a window's swap chain, one frame of the plug-in, and
// --out's frame rendered and saved.
#pragma once

#include <d3d10.h>
#include <dxgi.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdint>

#include "CommandLine.h"
#include "ImageReading.h"
#include "ImageWriting.h"
#include "RenderingPipelinePlugin.h"
#include "Scene.h"

namespace vistrel_view {

// A texture the plug-in draws into, with its render target view.

struct RenderTarget {
  Microsoft::WRL::ComPtr<ID3D10Texture2D> texture;
  Microsoft::WRL::ComPtr<ID3D10RenderTargetView> view;
};

// Adds a view of the whole `texture`. Throws Failure(kExitNoDevice).
RenderTarget ViewAsRenderTarget(ID3D10Device* device, Microsoft::WRL::ComPtr<ID3D10Texture2D> texture);

// The headless render target and reading its pixels back.

// A texture of the given size and format (R8G8B8A8, _SRGB or not).
// Throws Failure(kExitNoDevice).
RenderTarget CreateOffscreenTarget(ID3D10Device* device, uint32_t width, uint32_t height, DXGI_FORMAT format);

// Reads `texture` (R8G8B8A8, _SRGB or not) back a band of rows at a time,
// through a staging texture of one band: the bytes as stored, which for
// _SRGB are the encoded values a screen shows. The frame is never in memory
// whole. Throws Failure(kExitNoDevice).
class FrameReadBack {
 public:
  FrameReadBack(ID3D10Device* device, ID3D10Texture2D* texture);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t bandRows() const { return bandRows_; }

  // Rows first to first + count - 1, count at most bandRows(), packed at
  // `rgba` (width() x 4 bytes each).
  void Read(uint32_t first, uint32_t count, uint8_t* rgba) const;

  // Read as the encoder takes it.
  FrameRows Rows() const;

 private:
  Microsoft::WRL::ComPtr<ID3D10Device> device_;
  Microsoft::WRL::ComPtr<ID3D10Texture2D> texture_;
  Microsoft::WRL::ComPtr<ID3D10Texture2D> staging_;  // width x bandRows
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t bandRows_ = 0;
};

// The whole of `texture` read back into memory, as FrameReadBack reads it.
// Throws Failure(kExitNoDevice).
Image ReadBack(ID3D10Device* device, ID3D10Texture2D* texture);

// A window's DXGI swap chain and the render target of its back buffer.

class SwapChainTarget {
 public:
  // One back buffer in `format` (R8G8B8A8, _SRGB or not) the size of the
  // window's client area. Throws Failure(kExitNoDevice).
  SwapChainTarget(ID3D10Device* device, HWND window, DXGI_FORMAT format);

  // New buffers of the given size (not zero) and a new view.
  // Throws Failure(kExitNoDevice).
  void Resize(uint32_t width, uint32_t height);

  const RenderTarget& backBuffer() const { return backBuffer_; }

  // Throws Failure(kExitRenderFailed).
  void Present();

 private:
  void ViewBackBuffer();

  Microsoft::WRL::ComPtr<ID3D10Device> device_;
  Microsoft::WRL::ComPtr<IDXGISwapChain> swapChain_;
  RenderTarget backBuffer_;
};

// The host's side of the plug-in's life: set it up once, then draw frames.

// Hands the image size and the zoom to `plugin`, then initialises it on the
// scene's device. Throws Failure(kExitInitializeFailed).
void InitializePlugin(IRenderingPipelinePlugin& plugin, const Scene& scene, float zoom);

// Sets the scene's blend state, then one Render call draws the scene's source
// into `target` (made in scene.targetFormat) with the smooth sampler, or with
// the pixel view's. Throws Failure(kExitRenderFailed).
void RenderFrame(IRenderingPipelinePlugin& plugin, const Scene& scene, const RenderTarget& target, bool pixelView);

// --out: one frame rendered offscreen and saved in the format --out names.

// `plugin` must be initialised. Throws Failure.
void RenderToFile(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options);

}  // namespace vistrel_view
