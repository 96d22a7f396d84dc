// MsvcCrashingHost.cpp: the crashing host of CrashingHost.cpp built as a
// Microsoft-ABI host is (clang in MSVC mode, lld-link, no C runtime, linked
// through Vistrel.lib), for the backtrace test. It makes a Direct3D 10 device
// first, as a host does before it renders, so that the debugger meets the
// modules and the memory of a real host; then it hands Render that device and
// a texture whose table of virtual functions lies on an unmapped page, from a
// function of its own (CrashInsideRender). Exits with 1 only if Render
// returns, which it must not.
#include <d3d10.h>
#include <windows.h>

#include "RenderingPipelinePlugin.h"

// The compiler references this whenever floating point is used; the C runtime
// that normally defines it is not linked.
extern "C" int _fltused = 0;

namespace {

void Print(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

// The first word of a COM object is its table of virtual functions; this one
// points at the first page, which Windows never maps.
struct BogusTexture {
  const void* table = reinterpret_cast<const void*>(0x10);
};

__attribute__((noinline)) HRESULT CrashInsideRender(IRenderingPipelinePlugin* plugin, ID3D10Device* device) {
  BogusTexture texture;
  return plugin->Render(device, reinterpret_cast<ID3D10Texture2D*>(&texture), nullptr, nullptr, nullptr, 0, 0, 0,
                        0);
}

}  // namespace

extern "C" void __cdecl HostEntry() {
  ID3D10Device* device = nullptr;
  if (FAILED(D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &device))) {
    Print("no Direct3D 10 device\n");
    ExitProcess(2);
  }
  IRenderingPipelinePlugin* plugin = nullptr;
  if (!CreateConverterObject(&plugin)) {
    Print("no plug-in object\n");
    ExitProcess(2);
  }
  Print("calling Render with a bogus texture\n");
  CrashInsideRender(plugin, device);
  Print("Render returned instead of crashing\n");
  ExitProcess(1);
}
