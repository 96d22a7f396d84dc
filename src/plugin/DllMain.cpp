#include <windows.h>

#include "hardening/ImageProtections.h"

// The image's entry point itself (src/CMakeLists.txt), with either
// toolchain: no C runtime start-up runs before it, as the library keeps no
// global state, runs no constructors and starts no threads. On load it only
// makes sure the stack guard is seeded, before any checked function runs;
// this function is not checked itself, as its guard would change under it.
VISTREL_NO_STACK_PROTECTOR BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vistrel_seed_stack_guard();
  return TRUE;
}
