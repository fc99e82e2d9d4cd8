#include "tests/xz_target/decoding_budget.h"

namespace {

// Timer 1 of the Versatile board's first SP804 (timer 0 is the instruction
// clock's), clocked at 1 MHz: 1000 instructions to a tick under -icount
// shift=0. Both timers raise line 4 of the primary interrupt controller.
constexpr uintptr_t kTimerBase = 0x101e2020;
constexpr uint32_t kLoad = 0x00 / 4;
constexpr uint32_t kControl = 0x08 / 4;
constexpr uint32_t kInterruptClear = 0x0c / 4;
// Enabled, 32-bit, one-shot, interrupt enabled, no prescaler.
constexpr uint32_t kOneShotWithInterrupt = (1u << 7) | (1u << 5) | (1u << 1) | (1u << 0);
constexpr uint64_t kInstructionsPerTick = 1000;
constexpr uintptr_t kInterruptControllerBase = 0x10140000;
constexpr uint32_t kIntSelect = 0x0c / 4;
constexpr uint32_t kIntEnable = 0x10 / 4;
constexpr uint32_t kTimerLine = 1u << 4;

// The IRQ exception vector (low vectors; the program is linked from 0x8000
// on, so the page at 0 is free) and the word that it loads the handler's
// address from: ldr pc, [pc, #0x18] at 0x18 reads 0x38.
constexpr uintptr_t kIrqVector = 0x18;
constexpr uintptr_t kIrqHandlerWord = 0x38;
constexpr uint32_t kLoadPcFromVectorPlus0x20 = 0xe59ff018;

// Semihosting operations, called straight from the handler: the C library
// is not to be entered from an interrupt.
constexpr uint32_t kWrite0 = 0x04;
constexpr uint32_t kExit = 0x18;
constexpr uint32_t kStoppedRunTimeError = 0x20023;

volatile uint32_t *words(uintptr_t address) {
  // Hidden from the compiler, which takes addresses in the first page for
  // offsets from a null pointer.
  asm("" : "+r"(address));
  return reinterpret_cast<volatile uint32_t *>(address);
}

void semihosting(uint32_t operation, const void *argument) {
  register uint32_t r0 asm("r0") = operation;
  register const void *r1 asm("r1") = argument;
  asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "memory");
}

alignas(8) uint8_t irq_stack[1024];
volatile uint32_t budget_decoding;
bool installed;

// Runs in IRQ mode on its own stack, and never returns.
__attribute__((interrupt("IRQ"))) void budget_spent() {
  char line[] = "decoding 0000000000 ran past its instruction budget\n";
  for (uint32_t n = budget_decoding, i = 18; i >= 9; --i, n /= 10) line[i] = '0' + n % 10;
  semihosting(kWrite0, line);
  semihosting(kExit, reinterpret_cast<const void *>(kStoppedRunTimeError));
  for (;;) {
  }
}

void install() {
  *words(kIrqHandlerWord) = reinterpret_cast<uintptr_t>(&budget_spent);
  *words(kIrqVector) = kLoadPcFromVectorPlus0x20;
  // The IRQ mode's stack pointer, set from the current (privileged) mode;
  // then IRQs unmasked in it. r0 and r1 are scratch.
  asm volatile(
      "mrs    r0, cpsr\n\t"
      "bic    r1, r0, #0x1f\n\t"
      "orr    r1, r1, #0x92\n\t"  // IRQ mode, IRQs masked
      "msr    cpsr_c, r1\n\t"
      "mov    sp, %[top]\n\t"
      "bic    r0, r0, #0x80\n\t"  // back, IRQs unmasked
      "msr    cpsr_c, r0"
      :
      : [top] "r"(irq_stack + sizeof irq_stack)
      : "r0", "r1", "memory");
  volatile uint32_t *controller = words(kInterruptControllerBase);
  controller[kIntSelect] = controller[kIntSelect] & ~kTimerLine;
  controller[kIntEnable] = kTimerLine;
  installed = true;
}

} // namespace

void decoding_budget_start(uint64_t instructions, uint32_t decoding) {
  if (!installed) install();
  budget_decoding = decoding;
  uint64_t ticks = (instructions + kInstructionsPerTick - 1) / kInstructionsPerTick;
  volatile uint32_t *timer = words(kTimerBase);
  timer[kControl] = 0;
  timer[kInterruptClear] = 1;
  timer[kLoad] = ticks < 0xffffffffu ? static_cast<uint32_t>(ticks) : 0xffffffffu;
  timer[kControl] = kOneShotWithInterrupt;
}

void decoding_budget_stop() {
  volatile uint32_t *timer = words(kTimerBase);
  timer[kControl] = 0;
  timer[kInterruptClear] = 1;
}
