// The global-offset-table slot through which libfdt reads its stack guard
// (see stack_guard_slot.S). The UEFI road, which calls libfdt before the
// address fix-up, points the slot at the guard's run-time address first, and
// puts the link-time address back before the fix-up runs.
#pragma once

extern "C" {
void stack_guard_slot_set_runtime();
void stack_guard_slot_set_link();
}
