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

#ifdef __cplusplus
}
#endif
