// FaultyVistrel.dll: Vistrel.dll with one fault added, for showing that
// vistrel-selftest sees it. It loads the real Vistrel.dll from its own folder
// and hands each call on to an object of that DLL, adding the fault that the
// environment variable VISTREL_FAULT names (none when it names none):
//   image-one-pixel-right the viewport Render sets lands a pixel to the right
//   image-subpixel-off    the image lands 0.375 of a pixel right and down
//   pan-ignores-drag      every move of a drag reaches the object as a press
//   zoom-off-by-a-step    any zoom but 1 reaches it a wheel notch (1.25) too far in
//   device-reference-per-frame   each Render takes a reference on the device and keeps it
//   memory-per-frame      each Render commits 8 KiB of pages and forgets them
//   allocation-per-frame  each Render allocates a block and frees it
//   block-per-object      each object comes with a block that is never freed
//   no-r16g16b16a16-float the device reports no support for R16G16B16A16_FLOAT
//   no-4x-multisampling   the device reports no quality level for 4 samples
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "DeviceHooks.h"
#include "RenderingPipelinePlugin.h"

namespace {

enum class Fault {
  kNone,
  kImageOnePixelRight,
  kImageSubpixelOff,
  kPanIgnoresDrag,
  kZoomOffByAStep,
  kDeviceReferencePerFrame,
  kMemoryPerFrame,
  kAllocationPerFrame,
  kBlockPerObject,
  kNoR16G16B16A16Float,
  kNo4xMultisampling,
};

Fault FaultNamed(const char* name) {
  const struct {
    const char* name;
    Fault fault;
  } faults[] = {
      {"image-one-pixel-right", Fault::kImageOnePixelRight},
      {"image-subpixel-off", Fault::kImageSubpixelOff},
      {"pan-ignores-drag", Fault::kPanIgnoresDrag},
      {"zoom-off-by-a-step", Fault::kZoomOffByAStep},
      {"device-reference-per-frame", Fault::kDeviceReferencePerFrame},
      {"memory-per-frame", Fault::kMemoryPerFrame},
      {"allocation-per-frame", Fault::kAllocationPerFrame},
      {"block-per-object", Fault::kBlockPerObject},
      {"no-r16g16b16a16-float", Fault::kNoR16G16B16A16Float},
      {"no-4x-multisampling", Fault::kNo4xMultisampling},
  };
  for (const auto& entry : faults) {
    if (std::strcmp(entry.name, name) == 0) return entry.fault;
  }
  return Fault::kNone;
}

Fault TheFault() {
  char name[64] = "";
  const DWORD length = GetEnvironmentVariableA("VISTREL_FAULT", name, sizeof name);
  return length > 0 && length < sizeof name ? FaultNamed(name) : Fault::kNone;
}

HMODULE RealLibrary() {
  static HMODULE library = [] {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&RealLibrary), &self);
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return HMODULE{};
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash) return HMODULE{};
    wcscpy(slash + 1, L"Vistrel.dll");
    return LoadLibraryW(path);
  }();
  return library;
}

// Past the quarter of a pixel within which the pixel model lets a pixel near
// a texel's edge show either texel, and short of half a pixel, where a
// target pixel aligned with the texels still shows the right one.
constexpr float kSubpixelShift = 0.375f;

// Kept where the compiler cannot see it unused, so that the faults'
// allocations (and frees) are made.
void* volatile lastBlock = nullptr;

class FaultyPlugin final : public IRenderingPipelinePlugin {
 public:
  FaultyPlugin(IRenderingPipelinePlugin* inner, Fault fault) : inner_(inner), fault_(fault) {}

  void ReservedA() override { inner_->ReservedA(); }
  void ReservedB() override { inner_->ReservedB(); }

  HRESULT Initialize(ID3D10Device* device) override {
    if (fault_ == Fault::kNoR16G16B16A16Float) HideFormat(device, DXGI_FORMAT_R16G16B16A16_FLOAT);
    if (fault_ == Fault::kNo4xMultisampling) HideSampleCount(device, 4);
    return inner_->Initialize(device);
  }

  HRESULT Render(ID3D10Device* device, ID3D10Texture2D* target, ID3D10ShaderResourceView* source,
                 ID3D10SamplerState* sampler, ID3D10RenderTargetView* targetView, uint32_t reserved0,
                 uint32_t reserved1, uint32_t reserved2, uint32_t reserved3) override {
    switch (fault_) {
      case Fault::kDeviceReferencePerFrame: device->AddRef(); break;
      case Fault::kMemoryPerFrame: {
        constexpr SIZE_T kLeak = 8 << 10;
        void* pages = VirtualAlloc(nullptr, kLeak, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (pages) std::memset(pages, 1, kLeak);
        break;
      }
      case Fault::kAllocationPerFrame:
        lastBlock = std::malloc(64);
        std::free(lastBlock);
        break;
      default: break;
    }
    if (fault_ == Fault::kImageOnePixelRight) ShiftViewports(device, 1);
    if (fault_ == Fault::kImageSubpixelOff && target) {
      D3D10_TEXTURE2D_DESC desc;
      target->GetDesc(&desc);
      ShiftConstants(device, kSubpixelShift, desc.Width, desc.Height);
    }
    const HRESULT hr =
        inner_->Render(device, target, source, sampler, targetView, reserved0, reserved1, reserved2, reserved3);
    if (fault_ == Fault::kImageOnePixelRight) ShiftViewports(device, 0);
    if (fault_ == Fault::kImageSubpixelOff) ShiftConstants(device, 0.0f, 0, 0);
    return hr;
  }

  void SetViewParams(float zoom, uint8_t hostFlag, int32_t cursorX, int32_t cursorY, int32_t dragState,
                     float shaderParameter) override {
    if (fault_ == Fault::kPanIgnoresDrag) dragState = 0;
    if (fault_ == Fault::kZoomOffByAStep && zoom != 1.0f) zoom *= 1.25f;
    inner_->SetViewParams(zoom, hostFlag, cursorX, cursorY, dragState, shaderParameter);
  }

  void SetImageSize(uint32_t width, uint32_t height) override { inner_->SetImageSize(width, height); }

  void* ScalarDeletingDestructor(unsigned int flags) override {
    DestroyRenderingPipelinePlugin(inner_);
    this->~FaultyPlugin();
    if (flags & 1u) operator delete(this);
    return this;
  }

 private:
  IRenderingPipelinePlugin* inner_;
  Fault fault_;
};

}  // namespace

extern "C" int VISTREL_CDECL CreateConverterObject(IRenderingPipelinePlugin** out) {
  if (!out) return 0;
  HMODULE library = RealLibrary();
  const auto create = library ? reinterpret_cast<CreateConverterObjectFunction>(reinterpret_cast<void*>(
                                    GetProcAddress(library, "CreateConverterObject")))
                              : nullptr;
  IRenderingPipelinePlugin* inner = nullptr;
  if (!create || create(&inner) != 1) return 0;
  const Fault fault = TheFault();
  if (fault == Fault::kBlockPerObject) lastBlock = std::malloc(16);
  *out = new FaultyPlugin(inner, fault);
  return 1;
}
