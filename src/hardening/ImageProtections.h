// The image protections' run-time support (ImageProtections.c), for the code
// that runs first when the library loads.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// A function the stack protector leaves unchecked.
#if defined(_MSC_VER)
#define VISTREL_NO_STACK_PROTECTOR __declspec(safebuffers)
#else
#define VISTREL_NO_STACK_PROTECTOR __attribute__((no_stack_protector))
#endif

// Seeds the stack guard unless the loader already has. Call it before any
// function checked by the stack protector is on the stack, and from a
// function that is not itself checked.
void vistrel_seed_stack_guard(void);

// Ends the process at once with STATUS_STACK_BUFFER_OVERRUN, running no
// exception handler; `code` is a FAST_FAIL_* code for the system's report.
#if defined(_MSC_VER)
__declspec(noreturn) void vistrel_fail_fast(unsigned int code);
#else
__attribute__((noreturn)) void vistrel_fail_fast(unsigned int code);
#endif

#ifdef __cplusplus
}
#endif
