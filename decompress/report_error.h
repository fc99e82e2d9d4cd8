// The one way in which the decompression stage fails: write a text, then
// stop the processor for good. The same end serves a division by zero and a
// stack-protector failure anywhere in the program.
//
// These routines may run before the common boot path has fixed up the global
// offset table (from the device-tree library on the UEFI road), so they
// reach nothing through it: their texts are addressed relative to the
// program counter and their calls are direct branches.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Writes "\n\n", the message and "\n\n -- System halted" through emit_text,
// then halts. It is also the error callback that the driver hands to the
// decoder.
[[noreturn]] void report_error_and_halt(const char *message);

// The stage's character output. This configuration has no device for it,
// so on the target it has no effect.
void emit_text(const char *text);

// Loops in place for ever; interrupts, caches, MMU and processor mode stay
// as they are.
[[noreturn]] void halt_forever(void);

#ifdef __cplusplus
}
#endif
