/* What the image's protections need at run time and neither MinGW-w64 10's
 * runtime nor, without Visual Studio's libraries, Microsoft's compilers
 * supply, written as Microsoft's C runtime writes it: the load configuration
 * directory, which tells Windows where the Control Flow Guard tables and the
 * stack guard lie; the two guard-check pointers that Control Flow Guard code
 * calls through; and the stack guard that the stack protector's code checks,
 * with its failure routine, which fails fast. Compiled without those
 * protections and without whole-program optimisation: the loader rewrites
 * the guard-check pointers and the stack guard, so no optimiser may see
 * their initial values. */
#include <stdint.h>
#include <windows.h>

#include "hardening/ImageProtections.h"

/* The loader seeds a stack guard that still holds the value it knows as
 * Microsoft's default (Windows 8 and later, and Wine, do). */
#if defined(_WIN64)
#define VISTREL_DEFAULT_STACK_GUARD 0x00002B992DDFA232ull
#else
#define VISTREL_DEFAULT_STACK_GUARD 0xBB40E64Eu
#endif

/* The names each compiler's protected code uses: GCC's ABI checks
 * __stack_chk_guard and calls __stack_chk_fail on a mismatch; Microsoft's
 * checks __security_cookie by handing the frame's copy to
 * __security_check_cookie (fastcall on x86). Microsoft's compilers also
 * refer to _fltused from any code that uses floating point. */
#if defined(_MSC_VER)
#define VISTREL_STACK_GUARD __security_cookie
#define VISTREL_STACK_GUARD_NAME "__security_cookie"
#else
#define VISTREL_STACK_GUARD __stack_chk_guard
#define VISTREL_STACK_GUARD_NAME "__stack_chk_guard"
#endif

uintptr_t VISTREL_STACK_GUARD = VISTREL_DEFAULT_STACK_GUARD;
#if defined(_MSC_VER)
const int _fltused = 0x9875;
#endif

/* Ends the process at once, as Microsoft's runtime does: with __fastfail
 * (int 0x29, the failure code in ecx) where the system has it, and where it
 * does not (before Windows 8), where int 0x29 would be dispatched as an
 * ordinary exception, with TerminateProcess. Either way no exception handler
 * of the host runs on a stack that is no longer whole, and the process ends
 * with STATUS_STACK_BUFFER_OVERRUN. */
__attribute__((noreturn)) void vistrel_fail_fast(unsigned int code) {
  if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) {
#if defined(_MSC_VER)
    __fastfail(code);
#else
    __asm__ volatile("int $0x29" : : "c"(code) : "memory");
#endif
  }
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();
}

/* A smashed stack, found by a function's check of the guard on return. */
#if defined(_MSC_VER)
void __fastcall __security_check_cookie(uintptr_t cookie) {
  if (cookie != __security_cookie) vistrel_fail_fast(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
}
#else
__attribute__((noreturn)) void __stack_chk_fail(void) { vistrel_fail_fast(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE); }
#endif

/* For a loader that leaves the guard alone: a value mixed as Microsoft's
 * runtime mixes its cookie, from the time, the thread and process IDs, the
 * performance counter and the stack's address. On x64 the time's upper half
 * is the same for months, so the counter's fast low part is folded into the
 * upper half as well; the top 16 bits stay clear, so that a string overrun
 * cannot write a matching guard. */
VISTREL_NO_STACK_PROTECTOR void vistrel_seed_stack_guard(void) {
  if (VISTREL_STACK_GUARD != VISTREL_DEFAULT_STACK_GUARD) return;
  FILETIME time;
  LARGE_INTEGER counter;
  GetSystemTimeAsFileTime(&time);
#if defined(_WIN64)
  uintptr_t seed = ((uintptr_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
#else
  uintptr_t seed = time.dwLowDateTime ^ time.dwHighDateTime;
#endif
  seed ^= GetCurrentThreadId();
  seed ^= GetCurrentProcessId();
  QueryPerformanceCounter(&counter);
#if defined(_WIN64)
  seed ^= ((uintptr_t)counter.LowPart << 32) ^ (uintptr_t)counter.QuadPart;
#else
  seed ^= counter.LowPart ^ (uintptr_t)counter.HighPart;
#endif
  seed ^= (uintptr_t)&seed;
#if defined(_WIN64)
  seed &= 0x0000FFFFFFFFFFFFull;
#endif
  if (seed == 0 || seed == VISTREL_DEFAULT_STACK_GUARD) seed = VISTREL_DEFAULT_STACK_GUARD ^ 0x4711u;
  VISTREL_STACK_GUARD = seed;
}

/* Until Windows turns Control Flow Guard on for the process and puts its own
 * routines here, a check lets every call through and a dispatch just makes
 * the call (x64 code hands the target over in rax). Read-only: the loader
 * alone writes them. */
static void __cdecl vistrel_guard_check_nothing(void) {}
void (*const __guard_check_icall_fptr)(void) = vistrel_guard_check_nothing;
#if defined(_WIN64)
void vistrel_guard_dispatch_plain(void);
__asm__(".text\n"
        ".p2align 4\n"
        "vistrel_guard_dispatch_plain:\n"
        "  jmp *%rax\n");
void (*const __guard_dispatch_icall_fptr)(void) = vistrel_guard_dispatch_plain;
#endif

/* The load configuration directory (IMAGE_LOAD_CONFIG_DIRECTORY32/64 up to
 * the long-jump table; MinGW-w64 10's winnt.h stops before the guard fields),
 * in assembly because its 32-bit GuardFlags takes the value of the absolute
 * symbol __guard_flags, which C cannot truncate in a constant. lld defines
 * the __guard_* symbols and fills the tables they name when linking with
 * --guard-cf (without it they are 0: no guard). */
#if defined(_WIN64)
#define VISTREL_PTR ".quad "
#define VISTREL_PREFIX ""
#define VISTREL_SYMBOL(name) #name
#define VISTREL_ALIGN ".p2align 3\n"
#define VISTREL_DISPATCH VISTREL_SYMBOL(__guard_dispatch_icall_fptr)
#else
#define VISTREL_PTR ".long "
#define VISTREL_PREFIX "_"
#define VISTREL_SYMBOL(name) "_" #name
#define VISTREL_ALIGN ".p2align 2\n"
#define VISTREL_DISPATCH "0"
#endif
__asm__(".section .rdata,\"dr\"\n"
        ".globl " VISTREL_SYMBOL(_load_config_used) "\n"
        VISTREL_ALIGN
        VISTREL_SYMBOL(_load_config_used) ":\n"
        "  .long 1f - " VISTREL_SYMBOL(_load_config_used) "\n" /* Size */
        "  .long 0\n"              /* TimeDateStamp */
        "  .short 0, 0\n"          /* MajorVersion, MinorVersion */
        "  .long 0, 0, 0\n"        /* GlobalFlagsClear, GlobalFlagsSet, CriticalSectionDefaultTimeout */
        "  " VISTREL_PTR "0, 0, 0, 0, 0\n" /* DeCommitFreeBlockThreshold, DeCommitTotalFreeThreshold,
                                              LockPrefixTable, MaximumAllocationSize, VirtualMemoryThreshold */
        "  " VISTREL_PTR "0\n"     /* ProcessAffinityMask (x64; 32-bit: ProcessHeapFlags) */
        "  .long 0\n"              /* ProcessHeapFlags (x64; 32-bit: ProcessAffinityMask) */
        "  .short 0, 0\n"          /* CSDVersion, DependentLoadFlags */
        "  " VISTREL_PTR "0\n"     /* EditList */
        "  " VISTREL_PTR VISTREL_PREFIX VISTREL_STACK_GUARD_NAME "\n" /* SecurityCookie */
        "  " VISTREL_PTR "0, 0\n"  /* SEHandlerTable, SEHandlerCount: none, the image has no handler */
        "  " VISTREL_PTR VISTREL_SYMBOL(__guard_check_icall_fptr) "\n" /* GuardCFCheckFunctionPointer */
        "  " VISTREL_PTR VISTREL_DISPATCH "\n"                          /* GuardCFDispatchFunctionPointer */
        "  " VISTREL_PTR VISTREL_SYMBOL(__guard_fids_table) "\n"        /* GuardCFFunctionTable */
        "  " VISTREL_PTR VISTREL_SYMBOL(__guard_fids_count) "\n"        /* GuardCFFunctionCount */
        "  .long " VISTREL_SYMBOL(__guard_flags) "\n"                   /* GuardFlags */
        "  .short 0, 0\n"          /* CodeIntegrity: Flags, Catalog */
        "  .long 0, 0\n"           /* CodeIntegrity: CatalogOffset, Reserved */
        "  " VISTREL_PTR VISTREL_SYMBOL(__guard_iat_table) "\n"         /* GuardAddressTakenIatEntryTable */
        "  " VISTREL_PTR VISTREL_SYMBOL(__guard_iat_count) "\n"         /* GuardAddressTakenIatEntryCount */
        "  " VISTREL_PTR VISTREL_SYMBOL(__guard_longjmp_table) "\n"     /* GuardLongJumpTargetTable */
        "  " VISTREL_PTR VISTREL_SYMBOL(__guard_longjmp_count) "\n"     /* GuardLongJumpTargetCount */
        "1:\n"
        ".text\n");
