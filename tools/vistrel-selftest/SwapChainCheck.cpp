// A swap chain's back buffer as the target, in a window that is never shown:
// the frame is read back before Present, which must then succeed.
#include <dxgi.h>

#include "CellScene.h"
#include "Checks.h"
#include "FrameComparison.h"
#include "Surfaces.h"
#include "Text.h"

namespace vistrel_selftest {
namespace {

// The size of the back buffer and of the window's outer rectangle. The window's client area is
// smaller, so the chain is given this size explicitly instead of taking it from the window.
constexpr UINT kWidth = 160, kHeight = 120;

// Owns a window for the swap chain and destroys it at the end of its scope. It is created without
// WS_VISIBLE, so it stays off the screen. Copying is deleted because two owners would destroy the
// same handle twice.
class HiddenWindow {
 public:
  HiddenWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VistrelSelfTestWindow";
    RegisterClassW(&windowClass);  // fails harmlessly when already registered
    window_ = CreateWindowExW(0, windowClass.lpszClassName, L"vistrel-selftest", WS_OVERLAPPEDWINDOW, 0, 0, kWidth,
                              kHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    // A throw here leaves the constructor, so the destructor does not run, and there is no window
    // for it to destroy.
    if (!window_) vistrel_test::ThrowIfFailed(HRESULT_FROM_WIN32(GetLastError()), "CreateWindowExW");
  }
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;
  ~HiddenWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// Walks from the device to its adapter and on to the factory that made the adapter, because a swap
// chain has to come from the same factory as its device.
ComPtr<IDXGISwapChain> CreateSwapChain(ID3D10Device* device, HWND window) {
  ComPtr<IDXGIDevice> dxgiDevice;
  ComPtr<IDXGIAdapter> adapter;
  ComPtr<IDXGIFactory> factory;
  vistrel_test::ThrowIfFailed(
      device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(dxgiDevice.GetAddressOf())),
      "QueryInterface (IDXGIDevice)");
  vistrel_test::ThrowIfFailed(dxgiDevice->GetAdapter(&adapter), "IDXGIDevice::GetAdapter");
  vistrel_test::ThrowIfFailed(
      adapter->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(factory.GetAddressOf())),
      "IDXGIAdapter::GetParent");
  DXGI_SWAP_CHAIN_DESC desc = {};
  desc.BufferDesc.Width = kWidth;
  desc.BufferDesc.Height = kHeight;
  // SwapChain decodes the buffer as this format, so the two must change together.
  desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 1;
  desc.OutputWindow = window;
  desc.Windowed = TRUE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  ComPtr<IDXGISwapChain> swapChain;
  vistrel_test::ThrowIfFailed(factory->CreateSwapChain(device, &desc, &swapChain), "IDXGIFactory::CreateSwapChain");
  return swapChain;
}

Verdict SwapChain(CheckContext& context) {
  ID3D10Device* device = context.device.Get();
  // Declared before the chain and so destroyed after it, since locals go in reverse order: the
  // chain has its window for as long as it lives.
  const HiddenWindow window;
  const ComPtr<IDXGISwapChain> swapChain = CreateSwapChain(device, window.get());
  ComPtr<ID3D10Texture2D> backBuffer;
  vistrel_test::ThrowIfFailed(
      swapChain->GetBuffer(0, __uuidof(ID3D10Texture2D), reinterpret_cast<void**>(backBuffer.GetAddressOf())),
      "IDXGISwapChain::GetBuffer");
  ComPtr<ID3D10RenderTargetView> backBufferView;
  vistrel_test::ThrowIfFailed(device->CreateRenderTargetView(backBuffer.Get(), nullptr, &backBufferView),
                              "CreateRenderTargetView (back buffer)");
  const vistrel_test::Size source = {160, 80};
  const CellScene scene = MakeCellScene(device, source, {8, 8});  // its source; the target is the back buffer
  const vistrel_test::PluginPtr plugin = InitializedObject(context.library, device);
  ModelledView view(*plugin);
  view.SetImageSize(source.width, source.height);
  view.SetViewParams(1.0f, 0, 0, 0);
  const HRESULT hr =
      view.Render(device, backBuffer.Get(), scene.source.view.Get(), context.sampler.Get(), backBufferView.Get());
  if (hr != S_OK) return Fail(Format("Render returned 0x%08lX", static_cast<unsigned long>(hr)));
  const TargetFormat& format = *FindTargetFormat(DXGI_FORMAT_R8G8B8A8_UNORM);
  // This must come before Present: with the DISCARD swap effect the buffer's contents are
  // undefined afterwards.
  const std::vector<Value> stored = ReadTexture(device, backBuffer.Get(), format);
  const Verdict frame = CompareFrame({stored, {kWidth, kHeight}, format}, {scene.texels, source, view.placement()});
  // A wrong frame is reported as it is, without going on to Present.
  if (frame.outcome != Outcome::kOk) return frame;
  // Interval 0 presents without waiting for the vertical blank. FAILED lets success codes other
  // than S_OK through, such as DXGI_STATUS_OCCLUDED for a window that cannot be seen.
  const HRESULT presented = swapChain->Present(0, 0);
  if (FAILED(presented)) return Fail(Format("Present returned 0x%08lX", static_cast<unsigned long>(presented)));
  device->ClearState();  // the swap chain's buffer is bound no more when the chain goes
  return Ok();
}

}  // namespace

void AddSwapChainCheck(std::vector<Check>& checks) { checks.push_back({"swap-chain", SwapChain}); }

}  // namespace vistrel_selftest
