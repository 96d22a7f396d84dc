// CrashingHost.cpp: a host that makes the plug-in crash inside Render, for
// the backtrace test. It hands Render a render-target texture whose table of
// virtual functions lies on an unmapped page, so the plug-in's first
// target->GetDesc faults inside Render itself. The call stands in a function
// of the host's own (CrashInsideRender), the frame a backtrace must reach.
// Exits with 1 only if Render returns, which it must not.
#include <windows.h>

#include <cstdio>

#include "RenderingPipelinePlugin.h"

namespace {

// The first word of a COM object is its table of virtual functions; this one
// points at the first page, which Windows never maps.
struct BogusTexture {
  const void* table = reinterpret_cast<const void*>(0x10);
};

__attribute__((noinline)) HRESULT CrashInsideRender(IRenderingPipelinePlugin* plugin) {
  BogusTexture texture;
  return plugin->Render(nullptr, reinterpret_cast<ID3D10Texture2D*>(&texture), nullptr, nullptr, nullptr, 0, 0, 0, 0);
}

}  // namespace

int wmain() {
  const HMODULE dll = LoadLibraryW(L"Vistrel.dll");
  auto create = dll ? reinterpret_cast<CreateConverterObjectFunction>(
                          reinterpret_cast<void*>(GetProcAddress(dll, "CreateConverterObject")))
                    : nullptr;
  IRenderingPipelinePlugin* plugin = nullptr;
  if (!create || !create(&plugin)) {
    std::puts("no plug-in object");
    return 2;
  }
  std::puts("calling Render with a bogus texture");
  std::fflush(stdout);
  const HRESULT hr = CrashInsideRender(plugin);
  std::printf("Render returned 0x%08lX instead of crashing\n", static_cast<unsigned long>(hr));
  return 1;
}
