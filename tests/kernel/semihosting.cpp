#include "tests/kernel/semihosting.h"

#include <stdint.h>

namespace {

constexpr uint32_t SYS_WRITE0 = 0x04;
constexpr uint32_t SYS_EXIT = 0x18;
constexpr uint32_t ADP_STOPPED_APPLICATION_EXIT = 0x20026;

// The ARM-state semihosting trap. Taken as a real supervisor call in SVC
// mode it would overwrite lr_svc, so lr is declared clobbered.
uint32_t semihosting_call(uint32_t operation, uint32_t argument) {
  register uint32_t r0 asm("r0") = operation;
  register uint32_t r1 asm("r1") = argument;
  asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "memory", "lr");
  return r0;
}

}  // namespace

void semihosting_write0(const char *text) {
  semihosting_call(SYS_WRITE0, reinterpret_cast<uint32_t>(text));
}

void semihosting_exit() {
  semihosting_call(SYS_EXIT, ADP_STOPPED_APPLICATION_EXIT);
  for (;;) {
  }
}
