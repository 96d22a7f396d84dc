// The image protections' run-time support (ImageProtections.c), for the code
// that runs first when the library loads.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Seeds the stack guard unless the loader already has. Call it before any
// function checked by the stack protector is on the stack, and from a
// function that is not itself checked.
void vistrel_seed_stack_guard(void);

// Ends the process at once with STATUS_STACK_BUFFER_OVERRUN, running no
// exception handler; `code` is a FAST_FAIL_* code for the system's report.
__attribute__((noreturn)) void vistrel_fail_fast(unsigned int code);

#ifdef __cplusplus
}
#endif
