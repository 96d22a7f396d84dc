// Prints the addresses a host calls in Vistrel.dll, beside this program: the
// export, then the seven entries of a plug-in object's table of virtual
// functions, each as an address at the DLL's preferred base, one per line.
#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "RenderingPipelinePlugin.h"

int wmain() {
  HMODULE dll = LoadLibraryW(L"Vistrel.dll");
  if (!dll) {
    std::fprintf(stderr, "cannot load Vistrel.dll (error %lu)\n", GetLastError());
    return 1;
  }
  const auto base = reinterpret_cast<uintptr_t>(dll);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const uintptr_t preferred = static_cast<uintptr_t>(nt->OptionalHeader.ImageBase);
  auto print = [&](const char* what, const void* address) {
    std::printf("%s 0x%" PRIxPTR "\n", what, reinterpret_cast<uintptr_t>(address) - base + preferred);
  };

  auto create = reinterpret_cast<CreateConverterObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(dll, "CreateConverterObject")));
  IRenderingPipelinePlugin* plugin = nullptr;
  if (!create || !create(&plugin)) {
    std::fprintf(stderr, "cannot create a plug-in object\n");
    return 1;
  }
  print("export", reinterpret_cast<const void*>(create));
  // The object begins with the address of its table.
  const void* const* table = *reinterpret_cast<const void* const* const*>(plugin);
  for (int slot = 0; slot < 7; ++slot) print("entry", table[slot]);
  DestroyRenderingPipelinePlugin(plugin);
  return 0;
}
