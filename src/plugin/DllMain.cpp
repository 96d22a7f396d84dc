#include <windows.h>

#if defined(__MINGW32__)
#include "hardening/ImageProtections.h"

// The image's entry point itself (src/CMakeLists.txt): no C runtime start-up
// runs before it, as the library keeps no global state, runs no constructors
// and starts no threads. On load it only makes sure the stack guard is
// seeded, before any checked function runs; this function is not checked
// itself, as its guard would change under it.
__attribute__((no_stack_protector)) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vistrel_seed_stack_guard();
  return TRUE;
}
#else
// The library does nothing on load or unload: no global state, no threads.
// Microsoft's runtime seeds its stack cookie before this runs.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
