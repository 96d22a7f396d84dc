#include <windows.h>

// The library does nothing on load or unload: no global state, no threads.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
