// What a pure virtual slot of an abstract class's table calls, which the C++
// library would otherwise supply: a call of one is a broken object, and the
// process ends at once. GCC's ABI names it __cxa_pure_virtual, Microsoft's
// _purecall.
#include <windows.h>

#include "hardening/ImageProtections.h"

#if defined(_MSC_VER)
extern "C" int __cdecl _purecall() { vistrel_fail_fast(FAST_FAIL_FATAL_APP_EXIT); }
#else
extern "C" void __cxa_pure_virtual() { vistrel_fail_fast(FAST_FAIL_FATAL_APP_EXIT); }
#endif
