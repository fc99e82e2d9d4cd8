#include "tests/xz_target_benchmark/instruction_clock.h"

namespace {

// Timer 0 of the Versatile board's first SP804, clocked at 1 MHz.
constexpr uintptr_t kTimerBase = 0x101e2000;
constexpr uint32_t kLoad = 0x00 / 4;
constexpr uint32_t kValue = 0x04 / 4;
constexpr uint32_t kControl = 0x08 / 4;
// Enabled, free-running, 32-bit counter, no interrupt, no prescaler.
constexpr uint32_t kFreeRunning32 = (1u << 7) | (1u << 1);
constexpr uint64_t kInstructionsPerTick = 1000;

volatile uint32_t *timer() { return reinterpret_cast<volatile uint32_t *>(kTimerBase); }

} // namespace

void instruction_clock_start() {
  timer()[kControl] = 0;
  timer()[kLoad] = 0xffffffffu;
  timer()[kControl] = kFreeRunning32;
}

uint64_t instruction_clock_read() {
  // The counter runs down from its load value.
  return (0xffffffffu - timer()[kValue]) * kInstructionsPerTick;
}
