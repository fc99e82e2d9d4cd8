// The inputs that the tests share, made once per test run.
#pragma once

#include "tests/xz/corpus.h"

const Bytes &arm_library();   // an armel libfdt.a: Arm machine code
const Bytes &arm_runtime();   // the first MiB of arm-none-eabi libgcc.a
const Bytes &mixed_input();   // text and Arm code, 640 KiB
// Kernel-like code and text between two copies of a random stretch, 19 MiB.
const Bytes &big_input();
