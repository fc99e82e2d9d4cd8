// Arm semihosting, the test kernel's only output: QEMU started with
// -semihosting answers these calls (in SVC and in HYP mode).
#pragma once

// Writes a NUL-terminated text to the debugger's (QEMU's) console.
void semihosting_write0(const char *text);

// Ends the session (QEMU exits with status 0); loops if nobody answers.
[[noreturn]] void semihosting_exit();
